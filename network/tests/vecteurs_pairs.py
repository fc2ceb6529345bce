#!/usr/bin/env python3
"""Reference bytes of the host records the peers exchange, written here from their layouts alone.

Prints one line per vector: its name, a blank, its bytes in hexadecimal.

    version (272 bytes): name as a length byte and 255 bytes (Windows-1252), then four 32-bit
        little-endian numbers at 256, 260, 264 and 268.
    host client (306 bytes): kind byte at 0, product byte at 1, host (length byte + 31 bytes) at 2,
        version at 34.
    host serveur (402 bytes): file name (length byte + 50 bytes) at 0, host (length byte + 31) at 51,
        TCP port (16-bit little-endian) at 83, version at 85, server-profile ident (32-bit) at 357,
        base identifier (length byte + 40 bytes) at 361.
Unused bytes of a short string are zero.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from protocole_essai import chaine_ansi, host_client, version_application  # noqa: E402


def host_serveur(fichier, host, port, nom, numeros, profil, identifiant):
    return (chaine_ansi(fichier, 50) + chaine_ansi(host, 31) + struct.pack("<H", port)
            + version_application(nom, numeros) + struct.pack("<I", profil) + chaine_ansi(identifiant, 40))


VECTEURS = {
    "version": version_application("Contrôleur €", (7, 2, 0x01020304, 0xFFFFFFFE)),
    "host_client": host_client(3, 2, "poste-élève-12", "KRV", (12, 0, 3, 0x80000001)),
    "host_client_plein": host_client(6, 7, "H" * 31, "N" * 255, (1, 2, 3, 4)),
    "host_serveur": host_serveur("Base 2026.orb", "SRV-é", 0xC1F3, "Serveur", (5, 4, 3, 2),
                                 0x89ABCDEF, "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"),
    "host_serveur_plein": host_serveur("F" * 50, "S" * 31, 0xFFFF, "", (0, 0, 0, 0), 0xFFFFFFFF, "I" * 40),
}

assert len(VECTEURS["version"]) == 272
assert all(len(VECTEURS[n]) == 306 for n in ("host_client", "host_client_plein"))
assert all(len(VECTEURS[n]) == 402 for n in ("host_serveur", "host_serveur_plein"))

for nom, octets in VECTEURS.items():
    print(nom, octets.hex())
