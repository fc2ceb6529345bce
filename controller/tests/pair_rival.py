#!/usr/bin/env python3
"""A would-be rival of the controller, on another loopback address: it answers the controller's
start-up presence request from the controller's own UDP port, announces a TCP port as a server
does, and behind that port either nobody listens or something that is no controller answers.
Written from the wire layout alone (frames and short strings from network/tests/protocole_essai.py).

  pair_rival.py --adresse A --port-udp P --cible C --port-tcp T --tcp {aucun,bavard}

It binds A:P over UDP (the controller under test listens on C:P), then sends presence answers to
C:P every 200 ms until the controller asks for its host (the controller's broadcast request does
not reach another loopback address, and an answer counts only when it comes within a few seconds
of that request: the answers start before the controller does). It answers every host request
with a 402-byte server announce naming the TCP port T. With --tcp bavard it listens on A:T and
answers every connection with an HTTP status line; with --tcp aucun nothing listens there (the
announced port may belong to another program: a real controller started by the test).

Each event is one line on stdout: "PRET", "DEMANDE_HOST <ip>:<port>", "ANNONCE <T>",
"TCP_CONNEXION <ip>". It ends when its standard input closes or reads "fin", or after --delai
seconds, so that a broken test never leaves it behind.
"""

import argparse
import os
import select
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "network", "tests"))
from protocole_essai import (  # noqa: E402
    CM_DEMANDER_HOST, CM_ENVOYER_HOST, CM_SIGNALER_PRESENCE, GE_UNIQUE, chaine_ansi, lire_datagramme, trame,
    version_application)

INTERVALLE_PRESENCE = 0.2


def annonce_serveur(port_tcp):
    """The 402-byte host announce of a server: file name (ANSI 50), host (ANSI 31), TCP port
    (16-bit), base version (272), server profile ident (32-bit), base identifier (ANSI 40)."""
    donnees = (chaine_ansi("", 50) + chaine_ansi("", 31) + struct.pack("<H", port_tcp)
               + version_application("ORBALIS", (10, 0, 5, 3)) + struct.pack("<I", 0) + chaine_ansi("", 40))
    assert len(donnees) == 402
    return donnees


def dire(ligne):
    print(ligne, flush=True)


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("--adresse", required=True)
    arguments.add_argument("--port-udp", type=int, required=True)
    arguments.add_argument("--cible", required=True)
    arguments.add_argument("--port-tcp", type=int, required=True)
    arguments.add_argument("--tcp", choices=("aucun", "bavard"), default="aucun")
    arguments.add_argument("--delai", type=float, default=300.0)
    options = arguments.parse_args()

    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind((options.adresse, options.port_udp))
    ecoute = None
    if options.tcp == "bavard":
        ecoute = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        ecoute.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        ecoute.bind((options.adresse, options.port_tcp))
        ecoute.listen(8)
    cible = (options.cible, options.port_udp)
    presence = trame(CM_SIGNALER_PRESENCE, 0, GE_UNIQUE, b"")
    annonce = trame(CM_ENVOYER_HOST, 0, GE_UNIQUE, annonce_serveur(options.port_tcp))
    dire("PRET")

    fin = time.monotonic() + options.delai
    prochaine_presence = time.monotonic()
    demande_recue = False
    connexions = []
    entree_ouverte = True
    while time.monotonic() < fin:
        if not demande_recue and time.monotonic() >= prochaine_presence:
            udp.sendto(presence, cible)
            prochaine_presence = time.monotonic() + INTERVALLE_PRESENCE
        attente = [udp] + connexions + ([ecoute] if ecoute else []) + ([sys.stdin] if entree_ouverte else [])
        prets, _, _ = select.select(attente, [], [], INTERVALLE_PRESENCE)
        for s in prets:
            if s is sys.stdin:
                ligne = sys.stdin.readline()
                if not ligne or ligne.strip() == "fin":
                    return 0
            elif s is udp:
                datagramme, source = udp.recvfrom(65536)
                try:
                    code = lire_datagramme(datagramme)[0]
                except ValueError as e:
                    dire("# datagramme illisible de %s:%d : %s" % (source[0], source[1], e))
                    continue
                if code == CM_DEMANDER_HOST:
                    demande_recue = True
                    dire("DEMANDE_HOST %s:%d" % source)
                    udp.sendto(annonce, source)
                    dire("ANNONCE %d" % options.port_tcp)
                else:
                    dire("# ordre %x de %s:%d" % ((code,) + source))
            elif s is ecoute:
                connexion, source = ecoute.accept()
                dire("TCP_CONNEXION %s" % source[0])
                try:
                    connexion.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
                except OSError:
                    pass
                connexions.append(connexion)
            else:
                try:
                    recu = s.recv(65536)
                except OSError:
                    recu = b""
                if not recu:
                    connexions.remove(s)
                    s.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
