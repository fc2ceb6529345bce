/*
 * A doubly linked list of untyped data pointers with head and tail. Positions count from 1, and 0
 * means absent. Lookups, membership checks and removals walk from the head, so each costs linear
 * time. Nodes never own their Donnee: destroying a node or the list frees only the links.
 */
#include "liste_chainee.h"

TListeChainee* CreerListeChainee() { return new TListeChainee{}; }

void DetruireListeChainee(TListeChainee*& AListe) {
  // Frees each node, then the list, and clears the caller's pointer; the data pointed to is left
  // alone.
  if (AListe == nullptr) return;
  TNoeudListe* noeud = AListe->Tete;
  while (noeud != nullptr) {
    TNoeudListe* suivant = noeud->Suivant;
    delete noeud;
    noeud = suivant;
  }
  delete AListe;
  AListe = nullptr;
}

TNoeudListe* CreerNoeud(void* ADonnee) {
  auto* noeud = new TNoeudListe{};
  noeud->Donnee = ADonnee;
  return noeud;
}

void DetruireNoeud(TListeChainee* AListe, TNoeudListe*& ANoeud) {
  if (ANoeud == nullptr) return;
  // A node in no list, or in another list, is not unlinked, but it is still deleted.
  RetirerNoeud(AListe, ANoeud);
  delete ANoeud;
  ANoeud = nullptr;
}

bool ContientNoeud(const TListeChainee* AListe, const TNoeudListe* ANoeud) {
  return PositionNoeud(AListe, ANoeud) > 0;
}

void RetirerNoeud(TListeChainee* AListe, TNoeudListe* ANoeud) {
  // Membership is checked first, so a node from another list, or a null list, is left untouched.
  if (!ContientNoeud(AListe, ANoeud)) return;
  if (ANoeud->Precedent != nullptr)
    ANoeud->Precedent->Suivant = ANoeud->Suivant;
  else
    AListe->Tete = ANoeud->Suivant;
  if (ANoeud->Suivant != nullptr)
    ANoeud->Suivant->Precedent = ANoeud->Precedent;
  else
    AListe->Queue = ANoeud->Precedent;
  ANoeud->Suivant = nullptr;
  ANoeud->Precedent = nullptr;
}

void InsererNoeud(TListeChainee* AListe, TNoeudListe* ANoeud, int APosition) {
  if (AListe == nullptr || ANoeud == nullptr) return;
  // An empty list or position 1 or less puts the node at the head; it becomes the tail too when
  // the list was empty.
  if (AListe->Tete == nullptr || APosition <= 1) {
    ANoeud->Precedent = nullptr;
    ANoeud->Suivant = AListe->Tete;
    if (AListe->Tete != nullptr) AListe->Tete->Precedent = ANoeud;
    AListe->Tete = ANoeud;
    if (AListe->Queue == nullptr) AListe->Queue = ANoeud;
    return;
  }
  // Past the end the node goes to the tail; otherwise it goes before the node at that position:
  // inserting X at 2 into A, B, C gives A, X, B, C.
  TNoeudListe* avant = NoeudALaPosition(AListe, APosition);
  if (avant == nullptr) {
    ANoeud->Suivant = nullptr;
    ANoeud->Precedent = AListe->Queue;
    AListe->Queue->Suivant = ANoeud;
    AListe->Queue = ANoeud;
    return;
  }
  ANoeud->Suivant = avant;
  ANoeud->Precedent = avant->Precedent;
  avant->Precedent->Suivant = ANoeud;  // avant is not the head: position > 1
  avant->Precedent = ANoeud;
}

TNoeudListe* ExtraireNoeud(TListeChainee* AListe, int APosition) {
  // Returns the node unlinked, or nullptr when the position is out of range.
  TNoeudListe* noeud = NoeudALaPosition(AListe, APosition);
  if (noeud != nullptr) RetirerNoeud(AListe, noeud);
  return noeud;
}

int PositionNoeud(const TListeChainee* AListe, const TNoeudListe* ANoeud) {
  if (AListe == nullptr || ANoeud == nullptr) return 0;
  int position = 1;
  for (const TNoeudListe* n = AListe->Tete; n != nullptr; n = n->Suivant, ++position)
    if (n == ANoeud) return position;
  return 0;
}

TNoeudListe* NoeudALaPosition(const TListeChainee* AListe, int APosition) {
  if (AListe == nullptr || APosition < 1) return nullptr;
  // Position 1 is the head; a position past the end gives nullptr.
  TNoeudListe* n = AListe->Tete;
  for (int i = 1; n != nullptr && i < APosition; ++i) n = n->Suivant;
  return n;
}

int NombreNoeuds(const TListeChainee* AListe) {
  int nombre = 0;
  if (AListe != nullptr)
    for (const TNoeudListe* n = AListe->Tete; n != nullptr; n = n->Suivant) ++nombre;
  return nombre;
}
