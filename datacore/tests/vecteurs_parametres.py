#!/usr/bin/python3
"""Golden bytes of typed parameters and parameter objects, built with struct alone.

The complete form of a parameter: a false Boolean, the name (i32 byte count + UTF-8), the
Liberer Boolean, an i32 0, then the value. Prints one line per vector: name, blank, hex bytes.
"""

import struct
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import avec_longueur, chaine, publier, v, vecteurs  # noqa: E402

def complet(nom, valeur, liberer=False):
    return b"\x00" + chaine(nom) + struct.pack("<?", liberer) + struct.pack("<i", 0) + valeur


semaines = sum(1 << w for w in (1, 2, 3, 5))

v("booleen", complet("A", struct.pack("<?", True)))
v("cardinal", complet("C", struct.pack("<I", 4000000000)))
v("integer", complet("I", struct.pack("<i", -5)))
v("int64", complet("L", struct.pack("<q", -(2**40))))
v("real", complet("R", struct.pack("<d", 2.5)))
v("single", complet("S", struct.pack("<d", 1.5)))
v("datetime", complet("D", struct.pack("<d", 45000.25)))
v("duree", complet("U", struct.pack("<d", 1.5)))
v("domaine", complet("W", struct.pack("<q", semaines)))
v("string", complet("T", chaine("héllo")))
v("interface", complet("F", chaine("NIL")))
v("object", complet("O", chaine("NIL")))
# An interface holding an error "abc": its class name, its result part (no sub-result), its message.
v("interface_erreur", complet("E", chaine("TERREUR") + struct.pack("<i", 0) + chaine("abc")))
# The length-prefixed variant: each fixed-size value carries its length, strings are unchanged.
v("l_booleen", avec_longueur(b"\x00") + chaine("A") + avec_longueur(b"\x00") +
  avec_longueur(struct.pack("<i", 0)) + avec_longueur(b"\x01"))
# A parameter object: its parameters' complete forms one after the other, nothing else.
v("serialisable_essai", complet("Numero", struct.pack("<I", 7)) + complet("Texte", chaine("abc")))

publier()
