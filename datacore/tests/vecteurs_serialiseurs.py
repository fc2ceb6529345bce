#!/usr/bin/python3
"""Golden bytes of parameter serialisers, built with struct alone.

Values: what each serialiser writes for one value (no type tags, no record size). Own content:
a serialiser written as an object, that is its upper-case class name (i32 byte count + UTF-8),
then its data; a parameter description inside is name, full name, i32 position, u8 mode, then
its serialiser as an object. Prints one line per vector: name, blank, hex bytes.
"""

import struct
import uuid
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import avec_longueur, chaine, i32, publier, v, vecteurs  # noqa: E402


def objet(classe, contenu=b""):
    return chaine(classe.upper()) + contenu


def description(nom, nom_complet, position, mode, serialiseur):
    return chaine(nom) + chaine(nom_complet) + i32(position) + struct.pack("<B", mode) + serialiseur


RAW = "TSerialisateurParametreRaw"
STRING = "TSerialisateurParametreString"


def raw(n):
    return objet(RAW, i32(n))


# The GUID of the serialiser interface, in its Windows memory layout.
GUID_SERIALISATEUR = uuid.UUID("BAC53061-D6D5-4963-857D-48129418906F").bytes_le

# --- values
v("v_raw", i32(-5))
v("v_string", chaine("héllo"))
v("v_interface_nil", chaine("NIL"))
v("v_interface_raw3", raw(3))
v("v_objet", objet("TObjetEssaiSerialiseur", i32(42)))
# Content only: the object's content without its class name.
v("v_objet_contenu", i32(42))
v("v_record", i32(7) + chaine("abc"))
v("v_dynamique3", i32(3) + struct.pack("<3i", 1, 2, 3))
v("v_dynamique_nil", i32(0))
v("v_ouvert3", i32(2) + struct.pack("<3i", 1, 2, 3))
v("v_ouvert_vide", i32(-1))
v("v_fixe3", struct.pack("<3H", 1, 2, 3))
v("v_article", struct.pack("<I", 4))
v("v_article_nul", struct.pack("<I", 0))
# A Word, then the variant part as 8 raw bytes.
v("v_variante", struct.pack("<H", 9) + bytes(range(1, 9)))

# --- own content
v("o_raw4", raw(4))
v("o_string", objet(STRING))
v("o_widestring", objet("TSerialisateurParametreWideString"))
v("o_object", objet("TSerialisateurParametreObject"))
v("o_interface", objet("TSerialisateurParametreInterface", GUID_SERIALISATEUR))
v("o_record", objet("TSerialisateurParametreRecord",
                    i32(8) + i32(2) + description("A", "R.A", 0, 0, raw(4)) +
                    description("B", "R.B", 4, 0, objet(STRING))))
v("o_dynamique", objet("TSerialisateurParametreTableauDynamique",
                       description("Elements", "P.Elements", 0, 0, objet(STRING))))
v("o_ouvert", objet("TSerialisateurParametreTableauOuvert",
                    description("Elements", "P.Elements", 0, 0, raw(4))))
v("o_fixe", objet("TSerialisateurParametreTableauTailleFixe",
                  description("Elements", "P.Elements", 0, 0, raw(2)) + i32(3)))
v("o_article", objet("TSerialisateurNumeroArticle", chaine("Utilisateurs")))
v("o_variante", objet("TSerialisateurParametreRecord",
                      i32(16) + i32(2) + description("Code", "V.Code", 0, 0, raw(2)) +
                      description("PartieVariableTEssaiVariante", "V.PartieVariableTEssaiVariante", 8, 0, raw(8))))

# --- the length-prefixed variant: each fixed-size value carries its length, strings unchanged
v("l_record", avec_longueur(i32(7)) + chaine("abc"))
v("l_ouvert3", avec_longueur(i32(2)) + b"".join(avec_longueur(i32(k)) for k in (1, 2, 3)))

publier()
