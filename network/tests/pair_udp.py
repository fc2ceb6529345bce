#!/usr/bin/env python3
"""A station that talks to the controller's UDP presence port, written from the wire layout alone.

Usage: pair_udp.py SCENARIO PORT

Frames and host records come from protocole_essai.py (clear frames only over UDP).
Each datagram the station receives is printed as one line "<station> <code hex> <ident> <kind>
<data length>" (extra fields after it for some orders); lines starting with "#" are remarks.
"""

import os
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from protocole_essai import (  # noqa: E402
    CM_DECONNEXION, CM_DEMANDER_HOST, CM_DEMANDER_PRESENCE, CM_ENVOYER_HOST, CM_ENVOYER_ORDRE_RESEAU,
    GE_DIFFUSION, chaine_ansi, host_client, lire_datagramme, trame)

DELAI = 10.0  # only so that a broken controller does not hang the test


def ordre(code, donnees=b""):
    return trame(code, 0, GE_DIFFUSION, donnees)


def demande_presence(genre, code):
    return ordre(CM_DEMANDER_PRESENCE, bytes([genre]) + chaine_ansi(code, 10))


def annonce_host(genre, produit, host, application, numeros):
    return ordre(CM_ENVOYER_HOST, host_client(genre, produit, host, application, numeros))


class Station:
    def __init__(self, nom, port, adresse="127.0.0.1"):
        self.nom = nom
        self.port = port
        self.s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.s.bind((adresse, 0))
        self.s.settimeout(DELAI)

    def envoyer(self, datagramme):
        self.s.sendto(datagramme, ("127.0.0.1", self.port))

    def recevoir(self):
        datagramme, _ = self.s.recvfrom(65536)
        code, ident, genre, donnees = lire_datagramme(datagramme)
        ligne = "%s %x %d %d %d" % (self.nom, code, ident, genre, len(donnees))
        if code == CM_ENVOYER_HOST:
            # the server's announce: file name (51), host (32), TCP port (2) ...
            host = donnees[52:52 + donnees[51]].decode("cp1252")
            ligne += " " + (host or "-")
        print(ligne, flush=True)
        return code, ident

    def vider(self):
        """Counts what waits without waiting."""
        self.s.setblocking(False)
        n = 0
        try:
            while True:
                lire_datagramme(self.s.recvfrom(65536)[0])
                n += 1
        except BlockingIOError:
            pass
        self.s.settimeout(DELAI)
        return n


def presence(port):
    a = Station("A", port)
    b = Station("B", port)
    # A new station: asked for its host first, then answered.
    a.envoyer(demande_presence(3, ""))
    a.recevoir()
    a.recevoir()
    # Another product's code gets no answer: the next datagram A gets answers its host request.
    a.envoyer(demande_presence(3, "AUTRE"))
    a.envoyer(ordre(CM_DEMANDER_HOST))
    a.recevoir()
    # The controller's own code is answered.
    a.envoyer(demande_presence(3, "CODE-ORB"))
    a.recevoir()
    # B, another product: host request only, then the answer to its own host request.
    b.envoyer(demande_presence(3, "AUTRE"))
    b.recevoir()
    b.envoyer(ordre(CM_DEMANDER_HOST))
    b.recevoir()
    # A announces itself; a network order is not run over UDP; a malformed presence request is
    # not answered either.
    a.envoyer(annonce_host(3, 4, "POSTE-A", "", (1, 2, 3, 4)))
    a.envoyer(ordre(CM_ENVOYER_ORDRE_RESEAU, bytes([1]) + bytes(276)))
    a.envoyer(ordre(CM_DEMANDER_PRESENCE, bytes([3, 11]) + b"ABCDEFGHIJ"))
    a.envoyer(ordre(CM_DEMANDER_PRESENCE, b""))
    a.envoyer(demande_presence(3, ""))
    a.recevoir()
    # B leaves.
    b.envoyer(ordre(CM_DECONNEXION, bytes(16)))
    a.envoyer(demande_presence(3, ""))
    a.recevoir()
    print("# fin", flush=True)


def inonder(port):
    # The limiter follows source addresses: the other station has its own loopback address.
    f = Station("F", port)
    s = Station("S", port, "127.0.0.2")
    for _ in range(50):
        f.envoyer(demande_presence(3, ""))
    s.envoyer(demande_presence(3, ""))
    s.recevoir()
    s.recevoir()
    print("F %d" % f.vider(), flush=True)


if __name__ == "__main__":
    {"presence": presence, "inonder": inonder}[sys.argv[1]](int(sys.argv[2]))
