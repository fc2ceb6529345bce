#!/usr/bin/env python3
"""An independent implementation of the network's frames and order records, for the tests.

Reads one command a line on standard input and answers one line for each. Byte strings are
hexadecimal, "-" standing for no bytes; <cle> is the hexadecimal of the key text's UTF-8 bytes.

    trame <format> <cle> <code> <ident> <genre> <donnees> [<version>]
        -> the frame of the order: format 1 clear, 2 encrypted (the envelope of the clear frame)
    decoder <format de reception> <cle> <octets>
        -> what a receiver makes of the bytes, frame after frame, joined by " | ":
           ORDRE <code> <ident> <genre> <donnees>, IGNOREE (a dropped encrypted frame),
           ATTENTE (an incomplete frame: the rest stays), ERREUR <raison> (the rest is cleared)
    deconnexion <mode> <parametre>            -> the 16 bytes of a disconnection
    envoi <ident> <genre> <nom> <a> <b> <ordre>  -> a network order's send record
    reponse <nom> <ordre>                     -> a network order's answer record
    lire_envoi <octets>   -> "<ident> <genre> <nom> <a> <b> <ordre>" or REFUS
    lire_reponse <octets> -> "<nom> <ordre>" or REFUS
<code> is hexadecimal, <ident>, <genre>, <mode>, <a>, <b> decimal, <parametre> a float, <nom> the
hexadecimal of the class name's UTF-8 bytes.

Frames, envelopes and records are written by protocole_essai.py (layouts there). The receiver's
rules are this file's own: a clear body's record may carry bytes after its data, which are skipped;
the readers of the network order records skip bytes after the order too; only a length larger than
what follows is refused.
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from protocole_essai import (  # noqa: E402
    TAILLE_MAX, chaine_utf16, enregistrement, envoi_ordre_reseau, hexa, lire_chaine_utf16, octets, ouvrir,
    trame_chiffree, trame_claire)


def trame(format_, cle, rec):
    claire = trame_claire(rec)
    return trame_chiffree(octets(cle), claire) if format_ == 2 else claire


def ouvrir_ou_rien(cle, enveloppe):
    """The plaintext, or None when the envelope does not open."""
    try:
        return ouvrir(octets(cle), enveloppe)
    except ValueError:
        return None


class Erreur(Exception):
    pass


def inflater(corps):
    try:
        d = zlib.decompressobj()
        rec = d.decompress(corps)
        if not d.eof:
            raise Erreur("zlib")
    except zlib.error:
        raise Erreur("zlib")
    if len(rec) < 15:
        raise Erreur("tronque")
    _, _, code, ident, genre, n = struct.unpack_from("<BBIiBI", rec)
    if n > TAILLE_MAX:
        raise Erreur("taille")
    if n > len(rec) - 15:
        raise Erreur("tronque")
    if len(rec) - 15 > TAILLE_MAX:
        raise Erreur("en trop")
    return "ORDRE %x %d %d %s" % (code, ident, genre, hexa(rec[15:15 + n]))


def decoder(format_reception, cle, flux):
    sorties = []
    while True:
        if len(flux) < 1:
            sorties.append("ATTENTE")
            break
        if flux[0] != 1:
            sorties.append("ERREUR version %d" % flux[0])
            break
        if len(flux) < 2:
            sorties.append("ATTENTE")
            break
        fmt = flux[1]
        if fmt > 2:
            sorties.append("ERREUR format %d" % fmt)
            break
        if len(flux) < 6:
            sorties.append("ATTENTE")
            break
        (l,) = struct.unpack_from("<i", flux, 2)
        if l < 0 or l > TAILLE_MAX:
            sorties.append("ERREUR taille")
            break
        if len(flux) < 6 + l:
            sorties.append("ATTENTE")
            break
        corps, flux = flux[6:6 + l], flux[6 + l:]
        try:
            if fmt != 2:
                sorties.append(inflater(corps))
                continue
            clair = ouvrir_ou_rien(cle, corps) if format_reception == 2 else None
            if clair is None:
                sorties.append("IGNOREE")
                continue
            if len(clair) < 6:
                raise Erreur("taille")
            (li,) = struct.unpack_from("<i", clair, 2)
            if li < 0 or li > len(clair) - 6:
                raise Erreur("taille")
            sorties.append(inflater(clair[6:6 + li]))
        except Erreur as e:
            sorties.append("ERREUR " + str(e))
            break
    return " | ".join(sorties)


def lire_nom(b):
    try:
        return lire_chaine_utf16(b, 128)
    except ValueError:
        return None


def commande(mots):
    c = mots[0]
    if c == "trame":
        version = int(mots[7]) if len(mots) > 7 else 1
        rec = enregistrement(int(mots[3], 16), int(mots[4]), int(mots[5]), octets(mots[6]), version or 1)
        return hexa(trame(int(mots[1]), mots[2], rec))
    if c == "decoder":
        return decoder(int(mots[1]), mots[2], octets(mots[3]))
    if c == "deconnexion":
        return hexa(struct.pack("<B7xd", int(mots[1]), float(mots[2])))
    if c == "envoi":
        ordre = octets(mots[6])
        nom = octets(mots[3]).decode("utf-8")
        return hexa(envoi_ordre_reseau(int(mots[1]), int(mots[2]), nom, int(mots[4]), int(mots[5]), ordre))
    if c == "reponse":
        ordre = octets(mots[2])
        nom = octets(mots[1]).decode("utf-8")
        return hexa(chaine_utf16(nom, 128) + struct.pack("<I", len(ordre)) + ordre)
    if c == "lire_envoi":
        b = octets(mots[1])
        if len(b) < 277:
            return "REFUS"
        ident, genre = struct.unpack_from("<iB", b, 2)
        nom = lire_nom(b[7:265])
        a, v_b, n = struct.unpack_from("<III", b, 265)
        if nom is None or n > len(b) - 277:
            return "REFUS"
        return "%d %d %s %d %d %s" % (ident, genre, hexa(nom.encode("utf-8")), a, v_b, hexa(b[277:277 + n]))
    if c == "lire_reponse":
        b = octets(mots[1])
        if len(b) < 262:
            return "REFUS"
        nom = lire_nom(b[:258])
        (n,) = struct.unpack_from("<I", b, 258)
        if nom is None or n > len(b) - 262:
            return "REFUS"
        return "%s %s" % (hexa(nom.encode("utf-8")), hexa(b[262:262 + n]))
    raise ValueError(c)


def main():
    for ligne in sys.stdin:
        mots = ligne.split()
        if mots:
            print(commande(mots), flush=True)


if __name__ == "__main__":
    main()
