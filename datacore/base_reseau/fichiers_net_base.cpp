/*
 * Saves a network base's user parameters into a file, writes a copy of a base under another name
 * with its companion files, and makes a base's work session. The copy is a second TNetBase, made
 * by the caller's factory as a copy over the source's in-memory tables. It takes the source's
 * identifier, kind, version and a destination name, writes its own file, and is freed before the
 * companion files are copied. Scope guards free temporary objects through Liberer and put the
 * tables' proxy list back on every exit, and the copy reports its failures, exceptions included,
 * through AErreur.
 */
#include "fichiers_net_base.h"

#include "fichier_base.h"
#include "fichier_reseau.h"
#include "net_base.h"
#include "session_travail.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Frees an object at the end of a scope (its owner's Liberer).
template <class T>
class TLibereEnFin {
 public:
  // Holds a pointer that may be null and calls its Liberer when the scope ends; copying is deleted
  // so one object is never freed twice.
  explicit TLibereEnFin(T* AObjet) : FObjet(AObjet) {}
  ~TLibereEnFin() {
    if (FObjet) FObjet->Liberer();
  }
  TLibereEnFin(const TLibereEnFin&) = delete;
  TLibereEnFin& operator=(const TLibereEnFin&) = delete;
  T* operator->() const { return FObjet; }
  T* get() const { return FObjet; }

 private:
  T* FObjet;
};

// Drops as many trailing characters as ExtensionDe returns for the name and appends AExtension;
// with no extension found the new one is only appended.
QString AvecExtension(const QString& ANomFichier, const QString& AExtension) {
  const QString extension = ExtensionDe(ANomFichier);
  return ANomFichier.left(ANomFichier.size() - extension.size()) + AExtension;
}

// Absolute and cleaned of "." and ".." steps and doubled separators, so two spellings of one path
// compare equal.
QString Absolu(const QString& AChemin) { return QDir::cleanPath(QFileInfo(AChemin).absoluteFilePath()); }

}  // namespace

// Null for a null argument or for an object that is not a TNetBase.
TRef<IInterface> CreerSessionDeTravailNetBase(INetBaseFichier* ANetBase) {
  TNetBase* base = ANetBase ? dynamic_cast<TNetBase*>(ANetBase->GetObjetNetBase()) : nullptr;
  if (!base) return nullptr;
  TNetSessionDeTravail* session =
      Creer<TNetSessionDeTravail>(base->GetGestionnaireEvenements(), static_cast<IControleBase*>(base));
  return TRef<IInterface>(static_cast<ISessionDeTravail*>(session));
}

// --- User parameters ------------------------------------------------------------------------------

void EnregistrerParametresUtilisateurDans(TNetBase& ABase, const QString& ANomFichier, IProgression* AProgression) {
  if (AProgression) AProgression->SetTexte(LireChaine(SEnregistrementParametresUtilisateurs));
  // A drive that is not ready ends the call without an error and without touching the file.
  if (!TDisqueInfos::LeDisqueEstPret(ANomFichier, nullptr, false)) return;
  CreerDossierPrive(QFileInfo(ANomFichier).absolutePath());
  // The new content takes the former file's place only once whole.
  TLibereEnFin<TFichierReseau> fichier(
      TFichierReseau::OuvrirFichierReseau(ANomFichier, GOF_LectureEcriture, &ClasseTBinaryFormatter, true, true, false));
  TRef<IErreur> erreur;
  ABase.EcrireParametresUtilisateur(fichier.get(), erreur);
  // Reached only when the hook does not raise; either way the guard frees the file at the end of
  // the scope.
  fichier->Valider();
}

// --- Copy under another name ----------------------------------------------------------------------

void EnregistrerUneCopieSous(TNetBase& ABase, const TypeFabriqueCopieNetBase& AFabrique, const QString& ADestination,
                             const QStringList& AExtensions, TRef<IErreur>& AErreur, bool ASupprimerAvant,
                             bool AAvecRepertoireUtilisateurs, bool AExclusion) {
  AErreur = nullptr;
  try {
    const QString source = ABase.GetNomFichier();
    const QString destination = Absolu(ADestination);
    // Compared without regard to case, so "Base.X" and "base.x" count as the same file.
    if (MemeFichierSansCasse(destination, source)) {
      AErreur = CreerErreur(LireChaine(SCopieSousMemeFichier));
      return;
    }
    QString message;
    if (!TDisqueInfos::LeDisqueEstPret(destination, &message, false)) {
      AErreur = CreerErreur(message);
      return;
    }
    // Raised rather than returned: the catch below turns it into AErreur like any other exception.
    if (!AFabrique) throw EInvalidOperation(Format(LireChaine(SErreurCopieFichier_SS), source, destination));

    // The copy works over the source's in-memory tables; its end must leave them their service
    // proxies as the source gave them.
    struct TRetablirProxies {
      TBaseXi* Tables;
      TListeProxiesServicesInvocables* Proxies;
      // Declared before the copy's block, so it runs after the copy is freed and on any exit,
      // putting the source's list back if the copy's work replaced it.
      ~TRetablirProxies() {
        if (Tables && Tables->ListeProxies() != Proxies) Tables->SetListeProxies(Proxies);
      }
    } retablir{ABase.GetBaseXi(), ABase.GetBaseXi() ? ABase.GetBaseXi()->ListeProxies() : nullptr};
    {
      // Marked as a copy, the new base hands no proxy list of its own to the shared tables and
      // keeps no instantiator for load and close hooks.
      TLibereEnFin<TNetBase> copie(AFabrique(ABase.GetNumeroBase(), ABase.GetGestionnaireApplication(),
                                             ABase.GetInstanciateur(), OptionNetBaseCopie, ABase.GetBaseXi()));
      if (!copie.get()) throw EInvalidOperation(Format(LireChaine(SErreurCopieFichier_SS), source, destination));
      copie->SetIdentifiantBase(ABase.GetIdentifiantBase());
      copie->Assigner(&ABase);
      // The copy's version starts empty, so this declares its data objects for the source's
      // version without giving it a new identifier.
      copie->SetVersion(ABase.GetVersion(), false);
      if (!copie->SetNomFichier(destination, false) || !copie->GetFichier()) {
        AErreur = CreerErreur(Format(LireChaine(SErreurCopieFichier_SS), source, destination));
        return;
      }
      TFichierNetBase* fichier = copie->GetFichier();

      if (ASupprimerAvant) {
        // A destination in the source's base folder shares its user files: only its own file goes.
        const bool memeDossier = MemeFichierSansCasse(RepertoireBase(destination), RepertoireBase(Absolu(source)));
        if (!(memeDossier ? fichier->Supprimer() : copie->SupprimerBase())) {
          AErreur = CreerErreur(LireChaine(SSuppressionAvantEcritureImpossible));
          return;
        }
      }

      // Read before Creer, so a failed write removes only a file this call made.
      const bool existait = fichier->Existe();
      fichier->Creer(GOF_LectureEcriture, AErreur);
      if (AErreur) return;
      bool ecrit = false;
      try {
        copie->Ecrire(nullptr, nullptr, AErreur);
        ecrit = !AErreur;
      } catch (...) {
        fichier->Fermer();
        if (!existait) fichier->Supprimer();
        throw;
      }
      fichier->Fermer();
      // A file that was there before keeps its former content (the write replaces it only whole).
      if (!ecrit) {
        if (!existait) fichier->Supprimer();
        return;
      }
    }

    TFichierNetBase* fichierSource = ABase.GetFichier();
    // A destination that differs from the source only by its extension would name the source's own
    // companion files, so none are copied then.
    if (fichierSource && fichierSource->EstOuvertValide() &&
        !MemeFichierSansCasse(source, AvecExtension(destination, ExtensionDe(source)))) {
      const QStringList annexes =
          ListerFichiersAnnexes(source, AExtensions, fichierSource, AAvecRepertoireUtilisateurs, AExclusion);
      TRef<IErreur> erreurAnnexes;
      // The companion files' errors stay in erreurAnnexes and are not reported.
      CopierFichiersBase(source, destination, erreurAnnexes, 1, annexes, nullptr);
    }
    AErreur = nullptr;
  } catch (const std::exception& e) {
    AErreur = CreerErreur(QString::fromUtf8(e.what()));
  }
}

void EnregistrerCopie(TNetBase& ABase, const TypeFabriqueCopieNetBase& AFabrique, const QString& ADestination,
                      bool ASupprimerAvant, TRef<IErreur>& AErreur) {
  EnregistrerUneCopieSous(ABase, AFabrique, ADestination, {}, AErreur, ASupprimerAvant, false, false);
}
