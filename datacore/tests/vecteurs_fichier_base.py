#!/usr/bin/python3
"""Golden bytes of base files, built with struct only.

Prints one line per vector: its name, a blank, then its bytes in lower-case hexadecimal.

Layout (all integers little-endian):
- string: signed 32-bit byte count, then the UTF-8 bytes;
- file header, 276 bytes: 16-bit signature, version byte 1, sub-version byte (1; 0 for old files),
  the application name as 1 length byte and 255 bytes of Windows-1252 (zero-filled), then four
  32-bit version numbers;
- base header, 44 bytes: 32-bit count of data sections, the identifier as 1 length byte and 38
  bytes (zero-filled), 1 reserved byte; only the 4 bytes of the count in a sub-version 0 file;
- "PARAM" string, 32-bit size, parameters (none);
- per data object: "DATA", its name, its class name, 32-bit size, its content;
- per command: "CMD", 32-bit size, the command's (alias) class name, its content.
A size counts the bytes after it up to the end of its section.
"""

import struct
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import chaine, publier, v, vecteurs  # noqa: E402

def courte(texte, capacite):
    o = texte.encode("cp1252")[:capacite]
    return bytes([len(o)]) + o + bytes(capacite - len(o))


def entete(signature, nom, numeros, sous_version=1):
    numeros = (list(numeros) + [0, 0, 0, 0])[:4]
    o = struct.pack("<HBB", signature, 1, sous_version) + courte(nom, 255) + struct.pack("<4I", *numeros)
    assert len(o) == 276
    return o


def entete_base(nombre, identifiant):
    o = struct.pack("<i", nombre) + courte(identifiant, 38) + b"\0"
    assert len(o) == 44
    return o


def section(contenu):
    return struct.pack("<i", len(contenu)) + contenu


PARAM = chaine("PARAM") + section(b"")
IDENT = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"


def donnee(nom, classe, valeur, nombre):
    return chaine("DATA") + chaine(nom) + chaine(classe) + section(chaine(valeur) + struct.pack("<i", nombre))


def commande(alias, nom_donnee):
    return chaine("CMD") + section(chaine(alias) + chaine(nom_donnee))


# The empty base of the user base's formatter: 333 bytes.
v("vide_341", entete(341, "ORBALIS", [3, 0, 2, 0]) + entete_base(0, IDENT) + PARAM)
# The generic formatter (signature 0), a name with a Windows-1252 letter, three numbers, no
# identifier.
v("vide_0", entete(0, "Contrôleur Ob", [1, 2, 3]) + entete_base(0, "") + PARAM)

DEUX = (donnee("Utilisateurs", "TDonneeFormatEssai", "Rémi", 7) +
        donnee("Groupes", "TDonneeFormatEssai", "", -1))
v("deux_donnees", entete(341, "ORBALIS", [3, 0, 2, 0]) + entete_base(2, IDENT) + PARAM + DEUX)
# The same with two commands appended (alias "MX").
v("deux_donnees_commandes", vecteurs["deux_donnees"] + commande("MX", "Groupes") + commande("MX", "Utilisateurs"))
# An old file (sub-version 0): the base header is only the count, PARAM starts at 280.
v("sous_version_0", entete(341, "ORBALIS", [2, 5], sous_version=0) + struct.pack("<i", 1) + PARAM +
  donnee("Utilisateurs", "TDonneeFormatEssai", "ancien", 3))
# Long names are cut: 300 letters to 255, a 50-character identifier to 38.
v("noms_longs", entete(341, "A" * 300, [3, 0, 2, 0]) + entete_base(0, "{" + "B" * 48 + "}") + PARAM)

publier()
