#!/usr/bin/python3
"""Golden bytes of network tables and of the article command "MA" (binary formatter, UTF-8).

Prints one line per vector: its name, a blank, then its bytes in lower-case hexadecimal.

Layouts:
- a table's data: the identifier counter and the article count (32-bit little-endian each), then
  each article: the marker "ArTi" and the container value, or the marker "AnEc" alone for an
  article that could not be converted;
- the test table's container value: 8 raw bytes, the identifier and the code (32-bit each);
- string: 32-bit byte count, then the UTF-8 bytes; object: its class name in upper case, then
  its content;
- "MA" in the journal: the data object's name, the kind (32-bit), then the serialised article as
  a stream (32-bit size, then its bytes): the object "TARTICLENETXISERIALISE" whose content is the
  one-byte header 00, the identifier (32-bit), the serialiser's format number (32-bit), then the
  container value. Older journal forms put a format text and a Boolean, or a Boolean, before the
  name; a request puts the order's class name and the synchronous-now byte first.
"""

import struct
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import booleen, chaine, publier, v, vecteurs  # noqa: E402


ARTI = b"ArTi"
ANEC = b"AnEc"
assert struct.unpack("<I", ARTI)[0] == 0x69547241
assert struct.unpack("<I", ANEC)[0] == 0x63456E41


def valeur(ident, code):
    return struct.pack("<Ii", ident, code)


def entete(compteur, nombre):
    return struct.pack("<II", compteur, nombre)


# Articles 1 to 3, the second failing its conversion.
v("table_trois_articles_deuxieme_echoue",
  entete(3, 3) + ARTI + valeur(1, 10) + ANEC + ARTI + valeur(3, 30))
# The same table in one piece.
v("table_trois_articles", entete(3, 3) + ARTI + valeur(1, 10) + ARTI + valeur(2, 20) + ARTI + valeur(3, 30))
# An article whose identifier (7) is above the counter (2); then one whose identifier is 0.
v("table_ident_au_dessus_du_compteur", entete(2, 1) + ARTI + valeur(7, 70))
v("table_ident_zero", entete(0, 1) + ARTI + valeur(0, 5))
# Partial send of identifiers {1, 3, 9}, 9 no longer existing: only what exists is announced.
v("table_envoi_partiel", entete(3, 2) + ARTI + valeur(1, 10) + ARTI + valeur(3, 30))


def article(ident, code, format_numero=0):
    contenu = b"\x00" + struct.pack("<I", ident) + struct.pack("<i", format_numero) + valeur(ident, code)
    objet = chaine("TARTICLENETXISERIALISE") + contenu
    return struct.pack("<i", len(objet)) + objet


def ma(genre, ident, code):
    return struct.pack("<i", genre) + article(ident, code)


NOM = "Utilisateurs"
# A modification of article 2 (code now 21), in the three journal forms and in a request.
v("ma_journal", chaine(NOM) + ma(1, 2, 21))
v("ma_journal_plus_format", chaine("FormatQuelconque") + booleen(True) + chaine(NOM) + ma(1, 2, 21))
v("ma_journal_avant_article", booleen(True) + chaine(NOM) + ma(1, 2, 21))
v("ma_requete", chaine("TCOMMANDEMODIFICATIONARTICLE") + booleen(False) + chaine(NOM) + ma(1, 2, 21))
# A creation (identifier 4, code 40) and a deletion of article 3, which carries its last value.
v("ma_creation", chaine(NOM) + ma(0, 4, 40))
v("ma_suppression", chaine(NOM) + ma(2, 3, 30))

publier()
