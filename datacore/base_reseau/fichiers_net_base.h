#pragma once
// What a network base does with the files around its base file: saving the per-user parameters
// into a given file through the base's hook, saving a copy of the base under another name with its
// companion files, and the work session its instantiator gives it. The naming, listing and copying
// of the files themselves are in fichiers_annexes_base.h.

#include "fichiers_annexes_base.h"
#include "interface.h"
#include "progression.h"
#include "resultat.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class INetBaseFichier;
class IPersonnalisationNetBase;
class TBaseXi;
class TMulticastEventsManager;
class TNetBase;

// The work session of a base: a TNetSessionDeTravail over the base's own events manager and its
// control interface (nil when ANetBase is not a TNetBase).
TRef<IInterface> CreerSessionDeTravailNetBase(INetBaseFichier* ANetBase);

// Writes the user parameters into the file through the base's EcrireParametresUtilisateur, only
// when the drive of the file is ready; the file's folders are made; the former file keeps its
// content until the new one is whole. The exceptions of the hook and of the file pass.
void EnregistrerParametresUtilisateurDans(TNetBase& ABase, const QString& ANomFichier, IProgression* AProgression);

// Makes the copy base of EnregistrerUneCopieSous: an instance of the same class as the source,
// made with the given number, events manager, instantiator, options and in-memory base.
using TypeFabriqueCopieNetBase =
    std::function<TNetBase*(int32_t ANumeroBase, TMulticastEventsManager* AGestionnaireApplication,
                            IPersonnalisationNetBase* AInstanciateur, uint32_t AOptions, TBaseXi* ABaseXi)>;

// Writes the base from its tables in memory to ADestination (no command journal), then copies its
// companion files (ListerFichiersAnnexes with the extensions and flags) beside it; their errors are
// not reported. Refused for the base's own file ("Appel EnregistrerUneCopieSous avec même fichier
// que la base source") and for a drive that is not ready (its message). With ASupprimerAvant the
// destination's files are deleted first ("Impossible de supprimer les fichiers de meme nom avant
// écriture" when that fails); when the destination shares the source's base folder only the
// destination file is deleted, never the source's user files.
void EnregistrerUneCopieSous(TNetBase& ABase, const TypeFabriqueCopieNetBase& AFabrique, const QString& ADestination,
                             const QStringList& AExtensions, TRef<IErreur>& AErreur, bool ASupprimerAvant,
                             bool AAvecRepertoireUtilisateurs, bool AExclusion);
void EnregistrerCopie(TNetBase& ABase, const TypeFabriqueCopieNetBase& AFabrique, const QString& ADestination,
                      bool ASupprimerAvant, TRef<IErreur>& AErreur);
