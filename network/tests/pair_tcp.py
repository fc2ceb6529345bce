#!/usr/bin/env python3
"""A peer of the controller's TCP server, written apart from the server's own codec.

The test drives it through stdin, one command a line, and reads one answer line per command on
stdout. Several named connections can be open at once. Frames are built and read by
protocole_essai.py, from the wire layout alone; format 2 frames are sealed and opened under the key
text given with cle=.

Commands (numbers in decimal unless said; hexadecimal fields without 0x):
  connecter NOM PORT [RCVBUF]          -> OK | ERR text
  envoyer NOM CODE IDENT GENRE DONNEES [cle=TEXTE] [jusqua=N] [retenir=1]
      CODE hexadecimal, DONNEES hexadecimal or '-' for none; jusqua sends only the first N
      bytes of the frame and keeps the rest back; retenir keeps the whole frame back, after
      what is already kept                             -> OK <bytes sent>
  suite NOM [morceaux=N]               sends what was kept back, in one call, or N bytes at a
                                       time, each piece its own segment -> OK <bytes sent>
  brut NOM HEX                         sends raw bytes -> OK <n>
  lire NOM [cle=TEXTE] [delai=SECONDES]
      -> TRAME <format> <code hex> <ident> <genre> <data hex or -> | AUCUNE | FERME | ERR text
      with zlib=1, a clear frame's line ends with ZLIB when its body is exactly what Python's
      zlib.compress gives for its record (zlib's default level), AUTRE otherwise
  fermeture NOM [delai=SECONDES]       waits until the server closes -> FERME | OUVERT
  vider NOM [delai=SECONDES]           reads and drops what comes until closed or idle
      -> LU <n> FERME | LU <n> OUVERT
  pipeliner NOM CODE IDENT GENRE DONNEES N [cle=TEXTE] [attendues=M] [delai=SECONDES]
      sends the frame N times at once (from a thread, in large writes) while reading what comes
      back, as a peer that pipelines: counts the frames received until M (N by default) came, the
      server closed, or nothing came for the delay -> RECU <frames> <FERME|OUVERT> ENVOYE <bytes>
  reinitialiser NOM                    closes with a reset (SO_LINGER 0), what waits unread -> OK
  fermer NOM                           -> OK
  fin                                  -> OK, and the peer exits
"""

import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from protocole_essai import TAILLE_ENTETE, Connexion, ligne_trame, octets, servir, trame  # noqa: E402


def trames_entieres(tampon, position):
    """The whole frames in tampon from position (only their headers are read), and where the
    first one not yet whole begins."""
    trames = 0
    while len(tampon) - position >= TAILLE_ENTETE:
        longueur = struct.unpack_from("<i", tampon, position + 2)[0]
        if len(tampon) - position < TAILLE_ENTETE + longueur:
            break
        position += TAILLE_ENTETE + longueur
        trames += 1
    return trames, position


def pipeliner(connexion, donnees, nombre, attendues, delai):
    """Sends `nombre` copies of a frame from a thread while this one counts the frames that come
    back (only their headers are read)."""
    tout = donnees * nombre
    envoye = [0]

    def envoyer():
        vue = memoryview(tout)
        try:
            for debut in range(0, len(tout), 1 << 20):
                connexion.sock.sendall(vue[debut:debut + (1 << 20)])
                envoye[0] += len(vue[debut:debut + (1 << 20)])
        except OSError:
            pass

    connexion.sock.settimeout(None)
    fil = threading.Thread(target=envoyer, daemon=True)
    fil.start()
    recues = 0
    tampon = bytearray(connexion.recu)
    connexion.recu.clear()
    position = 0
    while recues < attendues:
        nouvelles, position = trames_entieres(tampon, position)
        recues += nouvelles
        if recues >= attendues:
            break
        if position > (1 << 20):
            del tampon[:position]
            position = 0
        avant = len(connexion.recu)
        if not connexion.recevoir(time.monotonic() + delai):
            break
        tampon += connexion.recu[avant:]
        connexion.recu.clear()
    connexion.recu = bytearray(tampon[position:])
    fil.join(delai)
    return "RECU %d %s ENVOYE %d" % (recues, "FERME" if connexion.ferme else "OUVERT", envoye[0])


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
        donnees = trame(code, ident, genre, octets(arguments[4]), opts.get("cle"))
        if opts.get("retenir") == "1":
            connexion.retenu += donnees * int(opts.get("fois", "1"))
            return "OK 0"
        jusqua = int(opts["jusqua"]) if "jusqua" in opts else None
        return "OK %d" % connexion.envoyer_octets(donnees, jusqua)
    if commande == "suite":
        if "morceaux" in opts:
            return "OK %d" % connexion.envoyer_suite_en_morceaux(int(opts["morceaux"]))
        return "OK %d" % connexion.envoyer_suite()
    if commande == "brut":
        return "OK %d" % connexion.envoyer_octets(octets(arguments[1]))
    if commande == "lire":
        if opts.get("zlib") == "1":
            return connexion.lire_avec_verification_zlib(delai, opts.get("cle"))
        return ligne_trame(connexion.lire(delai, opts.get("cle")))
    if commande == "fermeture":
        return connexion.attendre_fermeture(delai)
    if commande == "vider":
        total = 0
        while True:
            avant = len(connexion.recu)
            if not connexion.recevoir(time.monotonic() + delai):
                break
            total += len(connexion.recu) - avant
            connexion.recu.clear()
        return "LU %d %s" % (total, "FERME" if connexion.ferme else "OUVERT")
    if commande == "pipeliner":
        code, ident, genre = int(arguments[1], 16), int(arguments[2]), int(arguments[3])
        donnees = trame(code, ident, genre, octets(arguments[4]), opts.get("cle"))
        nombre = int(arguments[5])
        return pipeliner(connexion, donnees, nombre, int(opts.get("attendues", nombre)), delai)
    if commande == "compter":
        # Reads until the connection closes (or nothing comes for the delay): the whole frames.
        tampon = bytearray(connexion.recu)
        connexion.recu.clear()
        while connexion.recevoir(time.monotonic() + delai):
            tampon += connexion.recu
            connexion.recu.clear()
        trames, _ = trames_entieres(tampon, 0)
        return "TRAMES %d %s" % (trames, "FERME" if connexion.ferme else "OUVERT")
    if commande == "demifermer":
        # The sending side only: the peer still reads what it is sent.
        connexion.sock.shutdown(socket.SHUT_WR)
        return "OK"
    if commande == "reinitialiser":
        connexion.rompre()
        del connexions[arguments[0]]
        return "OK"
    if commande == "fermer":
        connexion.sock.close()
        del connexions[arguments[0]]
        return "OK"
    return "ERR commande inconnue %s" % commande


if __name__ == "__main__":
    servir(executer)
