#!/usr/bin/env python3
"""A peer of the controller's TCP server, written apart from the server's own codec.

The test drives it through stdin, one command a line, and reads one answer line per command on
stdout. Several named connections can be open at once. Frames are built and read here from the
wire layout alone: 6-byte outer header (version 1, format, body length), a zlib body holding the
15-byte inner order record, and for format 2 the envelope (IV, MD5 of the plaintext, sizes,
AES-128-CBC with PKCS #7 padding) keyed by the MD5 of the key text's UTF-8 bytes.

Commands (numbers in decimal unless said; hexadecimal fields without 0x):
  connecter NOM PORT [RCVBUF]          -> OK | ERR text
  envoyer NOM CODE IDENT GENRE DONNEES [cle=TEXTE] [jusqua=N]
      CODE hexadecimal, DONNEES hexadecimal or '-' for none; jusqua sends only the first N
      bytes of the frame and keeps the rest back       -> OK <bytes sent>
  suite NOM                            sends what jusqua kept back -> OK <bytes sent>
  brut NOM HEX                         sends raw bytes -> OK <n>
  lire NOM [cle=TEXTE] [delai=SECONDES]
      -> TRAME <format> <code hex> <ident> <genre> <data hex or -> | AUCUNE | FERME | ERR text
  fermeture NOM [delai=SECONDES]       waits until the server closes -> FERME | OUVERT
  vider NOM [delai=SECONDES]           reads and drops what comes until closed or idle
      -> LU <n> FERME | LU <n> OUVERT
  fermer NOM                           -> OK
  fin                                  -> OK, and the peer exits
"""

import hashlib
import socket
import struct
import sys
import time
import zlib

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

TAILLE_MAX = 0xC800000


def cle_de(texte):
    return hashlib.md5(texte.encode("utf-8")).digest()


def sceller(texte_cle, clair):
    """The envelope of a plaintext."""
    import os

    iv = os.urandom(16)
    remplisseur = padding.PKCS7(128).padder()
    rempli = remplisseur.update(clair) + remplisseur.finalize()
    chiffreur = Cipher(algorithms.AES(cle_de(texte_cle)), modes.CBC(iv)).encryptor()
    chiffre = chiffreur.update(rempli) + chiffreur.finalize()
    return iv + hashlib.md5(clair).digest() + struct.pack("<II", 40 + len(chiffre), len(clair)) + chiffre


def ouvrir(texte_cle, enveloppe):
    """The plaintext of an envelope; raises ValueError on any mismatch."""
    if len(enveloppe) < 40:
        raise ValueError("enveloppe courte")
    iv, empreinte = enveloppe[0:16], enveloppe[16:32]
    taille_e, taille_p = struct.unpack_from("<II", enveloppe, 32)
    if taille_e != len(enveloppe) or (taille_p | 15) + 1 + 40 != taille_e:
        raise ValueError("tailles de l'enveloppe")
    dechiffreur = Cipher(algorithms.AES(cle_de(texte_cle)), modes.CBC(iv)).decryptor()
    rempli = dechiffreur.update(enveloppe[40:]) + dechiffreur.finalize()
    retireur = padding.PKCS7(128).unpadder()
    clair = retireur.update(rempli) + retireur.finalize()
    if len(clair) != taille_p or hashlib.md5(clair).digest() != empreinte:
        raise ValueError("empreinte")
    return clair


def trame_claire(code, ident, genre, donnees):
    interne = struct.pack("<BBIiBI", 1, 0, code, ident, genre, len(donnees)) + donnees
    corps = zlib.compress(interne)
    return struct.pack("<BBi", 1, 1, len(corps)) + corps


def trame(code, ident, genre, donnees, texte_cle=None):
    claire = trame_claire(code, ident, genre, donnees)
    if texte_cle is None:
        return claire
    enveloppe = sceller(texte_cle, claire)
    return struct.pack("<BBi", 1, 2, len(enveloppe)) + enveloppe


def decoder_corps_clair(corps):
    interne = zlib.decompress(corps)
    if len(interne) < 15:
        raise ValueError("enregistrement interne court")
    _version, _zero, code, ident, genre, taille = struct.unpack_from("<BBIiBI", interne, 0)
    if 15 + taille != len(interne):
        raise ValueError("taille des données %d pour %d octets" % (taille, len(interne) - 15))
    return code, ident, genre, interne[15:]


class Connexion:
    def __init__(self, sock):
        self.sock = sock
        self.recu = bytearray()
        self.retenu = b""
        self.ferme = False

    def recevoir(self, echeance):
        """Reads what arrives before the deadline; False when nothing came."""
        reste = echeance - time.monotonic()
        if reste <= 0 or self.ferme:
            return False
        self.sock.settimeout(reste)
        try:
            morceau = self.sock.recv(65536)
        except socket.timeout:
            return False
        except (ConnectionResetError, BrokenPipeError):
            self.ferme = True
            return False
        if not morceau:
            self.ferme = True
            return False
        self.recu += morceau
        return True

    def trame_complete(self):
        if len(self.recu) < 6:
            return None
        version, format_, longueur = struct.unpack_from("<BBi", self.recu, 0)
        if version != 1 or longueur < 0 or longueur > TAILLE_MAX:
            raise ValueError("en-tête invalide %s" % bytes(self.recu[:6]).hex())
        if len(self.recu) < 6 + longueur:
            return None
        corps = bytes(self.recu[6 : 6 + longueur])
        del self.recu[: 6 + longueur]
        return format_, corps


def options(mots):
    resultat = {}
    positionnels = []
    for mot in mots:
        if "=" in mot:
            nom, valeur = mot.split("=", 1)
            resultat[nom] = valeur
        else:
            positionnels.append(mot)
    return positionnels, resultat


def main():
    sys.stdin.reconfigure(encoding="utf-8")
    sys.stdout.reconfigure(encoding="utf-8")
    connexions = {}
    for ligne in sys.stdin:
        mots = ligne.split()
        if not mots:
            continue
        commande, (arguments, opts) = mots[0], options(mots[1:])
        try:
            reponse = executer(connexions, commande, arguments, opts)
        except Exception as erreur:  # every failure is an answer, never a dead peer
            reponse = "ERR %s" % str(erreur).replace("\n", " ")
        print(reponse, flush=True)
        if commande == "fin":
            break
    for connexion in connexions.values():
        connexion.sock.close()


def executer(connexions, commande, arguments, opts):
    delai = float(opts.get("delai", "10"))
    if commande == "fin":
        return "OK"
    if commande == "connecter":
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if len(arguments) > 2:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, int(arguments[2]))
        sock.connect(("127.0.0.1", int(arguments[1])))
        connexions[arguments[0]] = Connexion(sock)
        return "OK"
    connexion = connexions[arguments[0]]
    if commande == "envoyer":
        code, ident, genre = int(arguments[1], 16), int(arguments[2]), int(arguments[3])
        donnees = b"" if arguments[4] == "-" else bytes.fromhex(arguments[4])
        octets = trame(code, ident, genre, donnees, opts.get("cle"))
        jusqua = int(opts.get("jusqua", len(octets)))
        connexion.sock.sendall(octets[:jusqua])
        connexion.retenu = octets[jusqua:]
        return "OK %d" % jusqua
    if commande == "suite":
        octets, connexion.retenu = connexion.retenu, b""
        connexion.sock.sendall(octets)
        return "OK %d" % len(octets)
    if commande == "brut":
        octets = bytes.fromhex(arguments[1])
        connexion.sock.sendall(octets)
        return "OK %d" % len(octets)
    if commande == "lire":
        echeance = time.monotonic() + delai
        while True:
            complete = connexion.trame_complete()
            if complete is not None:
                break
            if not connexion.recevoir(echeance):
                return "FERME" if connexion.ferme else "AUCUNE"
        format_, corps = complete
        if format_ in (0, 1):
            code, ident, genre, donnees = decoder_corps_clair(corps)
        elif format_ == 2:
            if "cle" not in opts:
                raise ValueError("trame chiffrée sans clé")
            claire = ouvrir(opts["cle"], corps)
            _v, format_interne, longueur = struct.unpack_from("<BBi", claire, 0)
            if format_interne != 1 or longueur != len(claire) - 6:
                raise ValueError("trame claire interne invalide")
            code, ident, genre, donnees = decoder_corps_clair(claire[6:])
        else:
            raise ValueError("format %d" % format_)
        return "TRAME %d %x %d %d %s" % (format_, code, ident, genre, donnees.hex() if donnees else "-")
    if commande == "fermeture":
        echeance = time.monotonic() + delai
        while not connexion.ferme and time.monotonic() < echeance:
            connexion.recevoir(echeance)
            connexion.recu.clear()
        return "FERME" if connexion.ferme else "OUVERT"
    if commande == "vider":
        total = 0
        while True:
            avant = len(connexion.recu)
            if not connexion.recevoir(time.monotonic() + delai):
                break
            total += len(connexion.recu) - avant
            connexion.recu.clear()
        return "LU %d %s" % (total, "FERME" if connexion.ferme else "OUVERT")
    if commande == "fermer":
        connexion.sock.close()
        del connexions[arguments[0]]
        return "OK"
    return "ERR commande inconnue %s" % commande


if __name__ == "__main__":
    main()
