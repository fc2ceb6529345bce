/*
 * Provides a screenless wait window and a long-operation runner, each of which a maker or runner
 * installed beforehand replaces, plus the application's per-user registry component and its list
 * of remembered bases. The wait window writes its caption with each text and trace to the log, and
 * keeps a progress value held between its bounds. RegistreApplication returns null until
 * InitialiserRegistreApplication runs, and MemoriserBase does nothing until then.
 */
#include "services_interface_utilisateur.h"

#include "classe_finalisable.h"
#include "registre.h"

#include <memory>

TFichePatience::TFichePatience(const QString& ACaption, const QString& ATexte, bool AOccupe, bool AJaugeVisible,
                               bool ABoutonInterrompre, bool APanneauTrace, bool APlusRecentEnTete)
    : TObjetInterfacable(false), FCaption(ACaption), FTexte(ATexte), FPlusRecentEnTete(APlusRecentEnTete) {
  (void)AOccupe;
  (void)APanneauTrace;
  // Only the gauge and button flags become option bits; the text is logged only when it is not
  // empty.
  if (AJaugeVisible) FOptions |= opJaugeInfinie;
  if (ABoutonInterrompre) FOptions |= opBoutonInterrompre;
  if (!ATexte.isEmpty()) qInfo("%s : %s", qUtf8Printable(FCaption), qUtf8Printable(ATexte));
}

void TFichePatience::AjouterTrace(const QString& ATexte) {
  if (FPlusRecentEnTete)
    FTraces.prepend(ATexte);
  else
    FTraces.append(ATexte);
  qInfo("%s : %s", qUtf8Printable(FCaption), qUtf8Printable(ATexte));
}

// Adds the end-of-processing string as one more trace and returns at once.
void TFichePatience::TerminerEtAttendre() { AjouterTrace(LireChaine(RS_FinDeTraitement)); }

void TFichePatience::SetTexte(const QString& ATexte) {
  FTexte = ATexte;
  qInfo("%s : %s", qUtf8Printable(FCaption), qUtf8Printable(ATexte));
}

void TFichePatience::Incrementer(int32_t ADelta) {
  // The sum is taken in 64 bits so a negative delta cannot wrap: value 5 with delta -10 gives -5,
  // held at a minimum of 0; value 95 with delta 10 gives 105, held at a maximum of 100.
  const int64_t v = int64_t(FValeur) + ADelta;
  FValeur = uint32_t(v < int64_t(FValeurMin) ? FValeurMin : (v > int64_t(FValeurMax) ? FValeurMax : v));
}

namespace {
TypeFabriqueFichePatience GFabrique;
TypeExecutionAvecAttente GExecution;
}  // namespace

void DefinirFabriqueFichePatience(TypeFabriqueFichePatience AFabrique) { GFabrique = std::move(AFabrique); }

TFichePatience* CreerFichePatience(const QString& ACaption, const QString& ATexte, bool AOccupe, bool AJaugeVisible,
                                   bool ABoutonInterrompre, bool APanneauTrace, bool APlusRecentEnTete) {
  // An installed maker takes over entirely; the default window is built only without one.
  if (GFabrique) return GFabrique(ACaption, ATexte, AOccupe, AJaugeVisible, ABoutonInterrompre, APanneauTrace, APlusRecentEnTete);
  return Creer<TFichePatience>(ACaption, ATexte, AOccupe, AJaugeVisible, ABoutonInterrompre, APanneauTrace,
                               APlusRecentEnTete);
}

void DefinirExecuterAvecAttente(TypeExecutionAvecAttente AExecution) { GExecution = std::move(AExecution); }

void ExecuterAvecAttente(const QString& ATexte, const std::function<void()>& ATache) {
  // An installed runner also decides whether and how the task runs.
  if (GExecution) {
    GExecution(ATexte, ATache);
    return;
  }
  if (!ATexte.isEmpty()) qInfo("%s", qUtf8Printable(ATexte));
  if (ATache) ATache();
}

// --- The per-user registry key of the application ---

namespace {
std::unique_ptr<VCLRegis::TRegistre> GRegistre;
void FinaliserRegistre() { GRegistre.reset(); }
constexpr TypeClasseFinalisable ClasseRegistre{"RegistreApplication", &FinaliserRegistre};
constexpr int NombreMaxBases = 20;
QString CleBase(int i) { return QStringLiteral("Base ") + QString::number(i); }
}  // namespace

void InitialiserRegistreApplication(const TypeVersion& AVersion, int ANombreBases) {
  // The component is made, and its finalisation registered, on the first call only; later calls
  // only set the root again and re-read the count.
  if (!GRegistre) {
    GRegistre = std::make_unique<VCLRegis::TRegistre>();
    TClasseFinalisable::InscrireFinalisation(ClasseRegistre);
  }
  GRegistre->SetRacine(QStringLiteral("Software\\Velmora\\") + AVersion.NomApplication + QLatin1Char('\\') +
                       TypeVersion::Create(AVersion, 2).EnChaine(QStringLiteral(".")) + QLatin1Char('\\'));
  // Writing the value back leaves it stored even when it was absent, with a default of
  // ANombreBases / 2 in integer division (9 gives 4).
  const int32_t nombre = GRegistre->LireEntierUtilisateur(QStringLiteral("NombreBasesMemorisees"), ANombreBases / 2);
  GRegistre->EcrireEntierUtilisateur(QStringLiteral("NombreBasesMemorisees"), nombre);
}

VCLRegis::TRegistre* RegistreApplication() { return GRegistre.get(); }

void MemoriserBase(const QString& ANomFichier) {
  if (!GRegistre || ANomFichier.isEmpty()) return;
  QStringList bases;
  // Empty entries and the name being stored are skipped, so that name never appears twice.
  for (int i = 1; i <= NombreMaxBases; ++i) {
    const QString b = GRegistre->LireChaineUtilisateur(CleBase(i), QString());
    if (!b.isEmpty() && b != ANomFichier) bases << b;
  }
  bases.prepend(ANomFichier);
  // For example, with Base 1 = A and Base 2 = B, storing B writes Base 1 = B and Base 2 = A and
  // deletes Base 3 to Base 20. With 20 entries already present and a new name, the 21st entry is
  // not written back.
  for (int i = 1; i <= NombreMaxBases; ++i) {
    if (i <= bases.size())
      GRegistre->EcrireChaineUtilisateur(CleBase(i), bases[i - 1]);
    else
      GRegistre->SupprimerUtilisateur(CleBase(i));
  }
}
