#!/usr/bin/python3
"""Golden bytes of the binary formats, built independently of the C++ code with struct only.

Prints one line per vector: its name, a blank, then its bytes in lower-case hexadecimal. The
formatter tests write the same values under the same names and compare the bytes.
"""

import datetime
import math
import struct
import uuid
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import avec_longueur, chaine, publier, v, vecteurs  # noqa: E402

def extended(x):
    """The 10 bytes of an x87 80-bit extended real holding the double x."""
    signe = 0x8000 if math.copysign(1.0, x) < 0 else 0
    if math.isnan(x):
        return struct.pack("<QH", 0xC000000000000000, 0x7FFF | signe)
    if math.isinf(x):
        return struct.pack("<QH", 0x8000000000000000, 0x7FFF | signe)
    if x == 0:
        return struct.pack("<QH", 0, signe)
    m, e = math.frexp(abs(x))  # abs(x) = m * 2**e, 0.5 <= m < 1
    significande = int(m * 2**64)  # exact: a double has 53 bits
    return struct.pack("<QH", significande, (e - 1 + 16383) | signe)


def jours_depuis_1899(dt):
    return (dt - datetime.datetime(1899, 12, 30)).total_seconds() / 86400


# --- plain format -----------------------------------------------------------------------------
v("booleen_vrai", struct.pack("<?", True))
v("booleen_faux", struct.pack("<?", False))
v("char_e_aigu", "é".encode("utf-16-le"))
v("shortint_moins_5", struct.pack("<b", -5))
v("smallint_moins_2", struct.pack("<h", -2))
v("integer_moins_1", struct.pack("<i", -1))
v("integer_123456789", struct.pack("<i", 123456789))
v("int64_min", struct.pack("<q", -(2**63)))
v("byte_255", struct.pack("<B", 255))
v("word_65535", struct.pack("<H", 65535))
v("cardinal_4000000000", struct.pack("<I", 4000000000))
v("single_0_1", struct.pack("<f", 0.1))
v("double_1_5", struct.pack("<d", 1.5))
v("double_moins_0", struct.pack("<d", -0.0))
v("double_infini", struct.pack("<d", math.inf))
v("real_pi", struct.pack("<d", math.pi))
v("extended_1", extended(1.0))
v("extended_moins_2_5", extended(-2.5))
v("extended_pi", extended(math.pi))
v("extended_0", extended(0.0))
v("extended_moins_0", extended(-0.0))
v("extended_infini", extended(math.inf))
v("extended_moins_infini", extended(-math.inf))
v("extended_1e300", extended(1e300))
v("extended_plus_petit_double", extended(5e-324))
v("datetime_1900_01_01_12h", struct.pack("<d", jours_depuis_1899(datetime.datetime(1900, 1, 1, 12))))
v("datetime_2012_03_04_05_06_07",
  struct.pack("<d", jours_depuis_1899(datetime.datetime(2012, 3, 4, 5, 6, 7))))
v("guid", uuid.UUID("{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}").bytes_le)
v("guid_iinterface", uuid.UUID("{00000000-0000-0000-C000-000000000046}").bytes_le)
v("chaine_vide", chaine(""))
v("chaine_e_aigu", chaine("é"))
v("chaine_abc", chaine("abc"))
v("chaine_unicode", chaine("日本€\U0001F600"))
v("chaine_utf16", chaine("é€", "utf-16-le"))
v("chaine_ansi", chaine("é€", "cp1252"))
v("octets", bytes([0, 1, 0xFE, 0xFF]))
v("objet_nil", chaine("NIL"))
v("erreur_abc", chaine("TERREUR") + struct.pack("<i", 0) + chaine("abc"))
v("enumeration_2", struct.pack("<I", 2))
v("ensemble_3_12_avec_3_et_12", bytes([0b00001000, 0b00010000]))
v("ensemble_0_7_avec_0_et_7", bytes([0b10000001]))
v("tableau_integer", struct.pack("<iii", 2, 1, -1))
v("tableau_vide", struct.pack("<i", 0))
v("tableau_chaines", struct.pack("<i", 2) + chaine("a") + chaine(""))
v("flux", struct.pack("<I", 3) + b"xyz")
v("element_simple", struct.pack("<i", 5))

# --- length-prefixed format -------------------------------------------------------------------
v("l_booleen_vrai", avec_longueur(struct.pack("<?", True)))
v("l_integer_5", avec_longueur(struct.pack("<i", 5)))
v("l_char_e_aigu", avec_longueur("é".encode("utf-16-le")))
v("l_double_1_5", avec_longueur(struct.pack("<d", 1.5)))
v("l_extended_1", avec_longueur(extended(1.0)))
v("l_guid", avec_longueur(uuid.UUID("{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}").bytes_le))
v("l_chaine_abc", chaine("abc"))
v("l_enumeration_2", avec_longueur(struct.pack("<I", 2)))
v("l_ensemble_3_12_avec_3_et_12", avec_longueur(bytes([0b00001000, 0b00010000])))
v("l_tableau_integer", avec_longueur(struct.pack("<i", 1)) + avec_longueur(struct.pack("<i", 7)))
v("l_element_simple", avec_longueur(avec_longueur(struct.pack("<i", 5))))
interieur = avec_longueur(struct.pack("<H", 2))
v("l_elements_imbriques",
  avec_longueur(avec_longueur(struct.pack("<i", 1)) + avec_longueur(interieur)) + chaine("fin"))
v("l_erreur_abc", chaine("TERREUR") + avec_longueur(struct.pack("<i", 0)) + chaine("abc"))

publier()
