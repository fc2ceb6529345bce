#!/usr/bin/python3
"""Golden bytes of the base parameter command "MP", built with struct alone.

The journal form of the command: the data object's name "PARAMBASE", the parameter object's
name, the kind (i32), the number of parameters (i32), then for each parameter its name and the
parameter element by element: its class name in upper case, then its value alone. Strings are an
i32 byte count and UTF-8. Prints one line per vector: name, blank, hex bytes.
"""

import struct
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import chaine, publier, v, vecteurs  # noqa: E402


def mp(nom, genre, parametres):
    corps = chaine("PARAMBASE") + chaine(nom) + struct.pack("<ii", genre, len(parametres))
    for nom_parametre, classe, valeur in parametres:
        corps += chaine(nom_parametre) + chaine(classe) + valeur
    return corps


v("mp_deux", mp("Réglages", 3, [("Délai", "TPARAMETREINTEGER", struct.pack("<i", -42)),
                                 ("Libellé", "TPARAMETRESTRING", chaine("été"))]))
v("mp_vide", mp("R", 0, []))

publier()
