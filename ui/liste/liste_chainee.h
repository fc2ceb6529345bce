#pragma once
// A plain doubly linked list of untyped payloads, positions 1-based. The list does not own the
// payloads; it owns its nodes only once they are linked into it (DetruireListeChainee frees them).

struct TNoeudListe {
  void* Donnee = nullptr;
  TNoeudListe* Suivant = nullptr;
  TNoeudListe* Precedent = nullptr;
};

struct TListeChainee {
  TNoeudListe* Tete = nullptr;
  TNoeudListe* Queue = nullptr;
};

TListeChainee* CreerListeChainee();
// Unlinks and frees every node, frees the list and clears the reference.
void DetruireListeChainee(TListeChainee*& AListe);
TNoeudListe* CreerNoeud(void* ADonnee = nullptr);
// Unlinks the node when it belongs to the list, frees it and clears the reference.
void DetruireNoeud(TListeChainee* AListe, TNoeudListe*& ANoeud);
bool ContientNoeud(const TListeChainee* AListe, const TNoeudListe* ANoeud);
// Unlinks the node when it belongs to the list (head and tail fixed, its links cleared); a node of
// another list is left alone.
void RetirerNoeud(TListeChainee* AListe, TNoeudListe* ANoeud);
// Position 1 or an empty list: at the head; otherwise before the node at that position, or at the
// tail when the position is beyond the end. The node must not be linked anywhere.
void InsererNoeud(TListeChainee* AListe, TNoeudListe* ANoeud, int APosition);
// The node at the position, unlinked, or nullptr.
TNoeudListe* ExtraireNoeud(TListeChainee* AListe, int APosition);
// 1-based position of the node, 0 when it is not in the list.
int PositionNoeud(const TListeChainee* AListe, const TNoeudListe* ANoeud);
TNoeudListe* NoeudALaPosition(const TListeChainee* AListe, int APosition);
int NombreNoeuds(const TListeChainee* AListe);
