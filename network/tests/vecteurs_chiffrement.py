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
from the cryptography module, or from the openssl command when that module is missing.
"""

import hashlib
import os
import struct
import subprocess
import sys

# The marks of the credentials text, as the network's cipher header publishes them.
MARQUE = "\u0001"
SEPARATEUR1 = "\u001f"
SEPARATEUR2 = "\u001e"


def octets(h):
    return b"" if h == "-" else bytes.fromhex(h)


def texte_cle(designation):
    genre, _, valeurs = designation.partition(":")
    champs = [octets(v).decode("utf-8") for v in valeurs.split(",")]
    if genre == "t":
        return champs[0]
    if genre == "i1":
        login, etendu = champs
        return MARQUE + login + SEPARATEUR1 + etendu + MARQUE
    if genre == "i2":
        login, mdp, etendu, mdp_etendu = champs
        return MARQUE + login + SEPARATEUR2 + mdp + SEPARATEUR1 + etendu + SEPARATEUR2 + mdp_etendu + MARQUE
    raise ValueError(designation)


try:
    from cryptography.hazmat.primitives import padding
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

    def aes_chiffrer(cle, iv, clair):
        bourreur = padding.PKCS7(128).padder()
        bourre = bourreur.update(clair) + bourreur.finalize()
        c = Cipher(algorithms.AES(cle), modes.CBC(iv)).encryptor()
        return c.update(bourre) + c.finalize()

    def aes_dechiffrer(cle, iv, chiffre):
        d = Cipher(algorithms.AES(cle), modes.CBC(iv)).decryptor()
        bourre = d.update(chiffre) + d.finalize()
        debourreur = padding.PKCS7(128).unpadder()
        return debourreur.update(bourre) + debourreur.finalize()  # ValueError on a bad padding

except ImportError:

    def _openssl(cle, iv, donnees, dechiffrer):
        args = ["openssl", "enc", "-aes-128-cbc", "-K", cle.hex(), "-iv", iv.hex()]
        if dechiffrer:
            args.append("-d")
        r = subprocess.run(args, input=donnees, capture_output=True)
        if r.returncode != 0:
            raise ValueError("openssl")
        return r.stdout

    def aes_chiffrer(cle, iv, clair):
        return _openssl(cle, iv, clair, False)

    def aes_dechiffrer(cle, iv, chiffre):
        return _openssl(cle, iv, chiffre, True)


def cle_de(designation):
    return hashlib.md5(texte_cle(designation).encode("utf-8")).digest()


def sceller(designation, clair):
    cle = cle_de(designation)
    iv = os.urandom(16)
    chiffre = aes_chiffrer(cle, iv, clair)
    return iv + hashlib.md5(clair).digest() + struct.pack("<II", 40 + len(chiffre), len(clair)) + chiffre


def ouvrir(designation, enveloppe):
    if len(enveloppe) < 40:
        return None
    iv, digest = enveloppe[:16], enveloppe[16:32]
    e, p = struct.unpack("<II", enveloppe[32:40])
    if e != len(enveloppe) or ((p | 15) + 1 + 40) != e:
        return None
    try:
        clair = aes_dechiffrer(cle_de(designation), iv, enveloppe[40:])
    except ValueError:
        return None
    if len(clair) != p or hashlib.md5(clair).digest() != digest:
        return None
    return clair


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
