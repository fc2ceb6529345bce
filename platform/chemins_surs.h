#pragma once
// What leads to a file or folder the program trusts: whether another local account could put a
// file, folder or link of its choosing in its place, or in the place of a folder above it, without
// touching the thing itself. The thing's own owner and rights are its caller's to check; this walk
// looks at the levels of its path, as given and as its links resolve.

#include <QString>
#include <QtGlobal>

namespace plateforme {

// Why a path may be steered by another account.
enum class RaisonCheminNonSur {
  Aucune,
  LienAutreProprietaire,    // a level is a symbolic link of another user: they choose where it leads
  NiveauAutreProprietaire,  // a level above the end belongs to another user: they may replace what it holds
  DossierModifiable,        // a level lies in a folder its group or others may write into without the sticky bit
};

struct TypeRefusChemin {
  RaisonCheminNonSur Raison = RaisonCheminNonSur::Aucune;
  QString Niveau;           // the level at fault
  QString Chemin;           // the path walked that holds it: the one given (absolute) or the one it resolves to
  QString Dossier;          // DossierModifiable: the folder others may write into (the level's parent)
  qint64 Proprietaire = -1; // the level's owner (a link's own owner)
  uint Droits = 0;          // DossierModifiable: that folder's type and permission bits (st_mode)
  bool Refuse() const { return Raison != RaisonCheminNonSur::Aucune; }
};

// The name of the local account AUid ("nobody"), to name the owner of a file in a message; the
// number ("uid 54321") when no account of this machine has it.
QString NomCompte(qint64 AUid);

// ATexte (a path) as a shell argument, for a command a message gives to be typed: as it is when
// it holds only letters, digits and "_@%+=:,./-"; else between single quotes; and when it holds a
// control character, in bash's $'...' form with each control character written \uXXXX, so that the
// command stays on one line and names that very file.
QString ArgumentShell(const QString& ATexte);

// Walks AChemin from its end up to "/", then each path its resolution goes through, one link at a
// time from the top (a link that leads to another link: each of the chain's links is walked with
// the folder that holds it), then the path it resolves to (the deepest level that exists
// resolved, what is below it kept as written), each the same way. "Another user" is any but root
// and this process's user. Refused, at the first level found:
//   - a symbolic link of another user (the end included);
//   - a level of another user above the end (the end's own owner is the caller's check);
//   - a level (the end included) in a folder its group or others may write into without the sticky
//     bit: they could rename it away and put their own there (with the bit, only its owner can).
// A missing level is passed over and its parent still looked at: someone else could make it first.
// A level that cannot be looked at (no right to search a folder) ends that walk without refusal:
// opening the thing then says what is wrong. Nothing is changed.
TypeRefusChemin RefusCheminRemplacable(const QString& AChemin);

}  // namespace plateforme
