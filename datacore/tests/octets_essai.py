"""What every generator of golden bytes of these tests shares: the table of vectors, the
little-endian encodings the formatters use, and the printing of the table (one line per vector:
its name, a blank, its bytes in lower-case hexadecimal)."""

import struct
import uuid

vecteurs = {}


def v(nom, octets):
    assert nom not in vecteurs, nom
    vecteurs[nom] = octets


def chaine(texte, encodage="utf-8"):
    """A string: its byte count (i32), then its bytes."""
    o = texte.encode(encodage)
    return struct.pack("<i", len(o)) + o


def booleen(b):
    return struct.pack("<B", 1 if b else 0)


def i32(n):
    return struct.pack("<i", n)


def cardinal(n):
    return struct.pack("<I", n)


def guid(texte):
    """A GUID as it lies in memory: Data1..Data3 little-endian, then Data4."""
    return uuid.UUID(texte).bytes_le


def avec_longueur(octets):
    """The bytes preceded by their count (u32), as the length-prefixed formatter writes them."""
    return struct.pack("<I", len(octets)) + octets


def publier(table=None):
    table = vecteurs if table is None else table
    for nom in sorted(table):
        print(nom, table[nom].hex())
