#!/usr/bin/python3
"""Golden bytes of the serialisable arrays of strings, built with struct only.

Each array is written as an object: its class name, then its content (capacity, growth step,
free-elements flag, sorted flag, comparison mode, comparison parameter as an object, always-sorted
flag, duplicates flag, tracing flag, count, elements). The sorted arrays are sorted here with
Python's own case folding, independently of the C++ comparer.

Prints one line per vector: its name, a blank, its bytes in lower-case hexadecimal. The names
beginning with "l_" are in the length-prefixed format (every fixed-size value preceded by its
32-bit length; strings and class names as in the plain format).
"""

import struct
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import chaine, publier, v, vecteurs  # noqa: E402

class Format:
    def __init__(self, avec_longueur):
        self.avec_longueur = avec_longueur

    def fixe(self, octets):
        if self.avec_longueur:
            return struct.pack("<I", len(octets)) + octets
        return octets

    def longint(self, n):
        return self.fixe(struct.pack("<i", n))

    def booleen(self, b):
        return self.fixe(struct.pack("<?", b))


def tableau(f, taille, increment, liberer, trie, mode, toujours_trie, doublons, tracage, elements,
            nombre=None):
    """The object form of a TArrayOfString; nombre overrides the count written (corrupt inputs)."""
    return (chaine("TARRAYOFSTRING")
            + f.longint(taille)
            + f.longint(increment)
            + f.booleen(liberer)
            + f.booleen(trie)
            + f.longint(mode)
            + chaine("NIL")
            + f.booleen(toujours_trie)
            + f.booleen(doublons)
            + f.booleen(tracage)
            + f.longint(len(elements) if nombre is None else nombre)
            + b"".join(chaine(e) for e in elements))


def tries(valeurs, descendant, doublons):
    """The order an always-sorted array reaches by adding the values one by one."""
    retenues = []
    for valeur in valeurs:
        if not doublons and any(r.casefold() == valeur.casefold() for r in retenues):
            continue
        retenues.append(valeur)
    # A stable sort: equal values keep their order of addition (each goes before its equals).
    cles = sorted(range(len(retenues)), key=lambda i: (retenues[i].casefold(), -i))
    ordre = [retenues[i] for i in cles]
    return ordre[::-1] if descendant else ordre


for prefixe, f in (("", Format(False)), ("l_", Format(True))):
    # As the factory makes it: capacity 0, step 100, sorted, duplicates allowed, tracing.
    v(prefixe + "tableau_vide", tableau(f, 0, 100, False, True, 0, False, True, True, []))
    # Appended (not always sorted): the first addition grows the storage to 100 places.
    v(prefixe + "tableau_ajoutes",
      tableau(f, 100, 100, False, False, 0, False, True, True, ["b", "A", "é", ""]))
    # Always sorted, descending, without duplicates, step 3, elements freed, tracing off.
    valeurs = ["Delta", "alpha", "Charlie", "bravo", "ALPHA", "delta", "echo"]
    elements = tries(valeurs, True, False)
    assert elements == ["echo", "Delta", "Charlie", "bravo", "alpha"], elements
    v(prefixe + "tableau_trie_descendant",
      tableau(f, 6, 3, True, True, 1, True, False, False, elements))
    # Always sorted with duplicates: equal values (without case) side by side.
    elements = tries(["b", "a", "B", "c", "A"], False, True)
    assert [e.casefold() for e in elements] == ["a", "a", "b", "b", "c"], elements
    v(prefixe + "tableau_trie_doublons",
      tableau(f, 100, 100, False, True, 0, True, True, True, elements))

# Corrupt inputs (plain format): each must be refused by the reader.
f = Format(False)
v("corrompu_nombre_sup_taille", tableau(f, 1, 100, False, True, 0, False, True, True, ["a", "b"]))
v("corrompu_nombre_negatif", tableau(f, 10, 100, False, True, 0, False, True, True, [], nombre=-1))
v("corrompu_nombre_sup_reste",
  tableau(f, 100000, 100, False, True, 0, False, True, True, ["a"], nombre=100000))
v("corrompu_increment_0", tableau(f, 0, 0, False, True, 0, False, True, True, []))
v("corrompu_increment_negatif", tableau(f, 0, -5, False, True, 0, False, True, True, []))
v("corrompu_taille_negative", tableau(f, -1, 100, False, True, 0, False, True, True, []))
v("corrompu_taille_absurde", tableau(f, 0x7FFFFFFF, 100, False, True, 0, False, True, True, ["a"]))

publier()
