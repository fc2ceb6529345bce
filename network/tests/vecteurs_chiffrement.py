#!/usr/bin/env python3
"""An independent implementation of the network's encrypted envelope, for the tests.

Reads one command a line on standard input and answers one line for each:

    sceller <cle> <clair>      -> the envelope, in hexadecimal
    ouvrir  <cle> <enveloppe>  -> the plaintext in hexadecimal, or REFUS

<clair> and <enveloppe> are hexadecimal ("-" for no bytes). <cle> names the key text:
    t:<hex>                            the UTF-8 bytes of the text
    i1:<login>,<login etendu>          the credentials text of the first form
    i2:<login>,<mdp>,<login etendu>,<mdp etendu>   the second form
each value being the hexadecimal of its UTF-8 bytes ("-" for an empty one).

Envelope: IV (16 random bytes), MD5 of the plaintext, E = 40 + C and P (32-bit little-endian), then
AES-128-CBC with PKCS #7 padding; the key is the MD5 digest of the key text's UTF-8 bytes. AES comes
from the cryptography module, or from the openssl command when that module is missing (see
protocole_essai.py, shared with the other peers of the tests).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import protocole_essai  # noqa: E402
from protocole_essai import octets, texte_forme_1, texte_forme_2  # noqa: E402


def texte_cle(designation):
    genre, _, valeurs = designation.partition(":")
    champs = [octets(v).decode("utf-8") for v in valeurs.split(",")]
    if genre == "t":
        return champs[0]
    if genre == "i1":
        return texte_forme_1(*champs)
    if genre == "i2":
        return texte_forme_2(*champs)
    raise ValueError(designation)


def sceller(designation, clair):
    return protocole_essai.sceller(texte_cle(designation), clair)


def ouvrir(designation, enveloppe):
    try:
        return protocole_essai.ouvrir(texte_cle(designation), enveloppe)
    except ValueError:
        return None


def main():
    for ligne in sys.stdin:
        mots = ligne.split()
        if not mots:
            continue
        if mots[0] == "sceller":
            print(sceller(mots[1], octets(mots[2])).hex())
        elif mots[0] == "ouvrir":
            r = ouvrir(mots[1], octets(mots[2]))
            print("REFUS" if r is None else (r.hex() or "-"))
        else:
            print("INCONNU")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
