#!/usr/bin/python3
"""Golden bytes of service-call orders (binary formatter, UTF-8), built with struct and uuid only.

Prints one line per vector: its name, a blank, then its bytes in lower-case hexadecimal.

Layouts:
- string: 32-bit little-endian byte count, then the UTF-8 bytes;
- GUID: Data1 (32-bit), Data2 and Data3 (16-bit) little-endian, then the 8 bytes of Data4;
- byte array: 32-bit little-endian length, then the bytes (nothing when empty);
- request: class name in upper case, the synchronous-now byte (the order carries no parameter in
  its request), the list identifier, the service GUID, the 32-bit method number, the parameters
  and the annex data as byte arrays;
- response: class name, the result as a parameter in complete form (a zero byte, its name, its
  ownership byte, a 32-bit zero, the value: "NIL" for none), then the results as a byte array.
"""

import struct
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import chaine, guid, publier, v, vecteurs  # noqa: E402


def octets(b):
    return struct.pack("<i", len(b)) + b


NOM = chaine("TORDREINVOCATIONSERVICE")
NIL = chaine("NIL")
LISTE = "{6F1D2C3B-4A59-4E68-8B7A-9C0D1E2F3A4B}"
SERVICE_GESTION = "{0EC02013-FAA4-4916-BCD2-556B43D6F34E}"


def requete(synchrone, liste, service, methode, parametres, annexes):
    return (NOM + struct.pack("<B", 1 if synchrone else 0) + guid(liste) + guid(service)
            + struct.pack("<i", methode) + octets(parametres) + octets(annexes))


def reponse(resultats):
    resultat_traiter = b"\x00" + chaine("ResultatTraiter") + b"\x00" + struct.pack("<i", 0) + NIL
    return NOM + resultat_traiter + octets(resultats)


# A call without parameters nor annex data: two zero lengths end the request.
v("requete_vide", requete(False, LISTE, SERVICE_GESTION, 3, b"", b""))
# (Written outside a run: the synchronous-now byte is 0.)
# RecupererProxies(0x00000001) in a simulation: Self adds nothing, then the Cardinal.
v("requete_parametres_simulation",
  requete(False, LISTE, SERVICE_GESTION, 3, struct.pack("<I", 1), b"SIMULATION"))
# The results of RecupererProxies when no proxy is shared and the list has no manager, returned
# from the last parameter: AGestion (nil), then the empty array of proxies (its count).
RESULTATS_VIDES = NIL + struct.pack("<i", 0)
v("resultats_recuperer_vides", RESULTATS_VIDES)
v("reponse_resultats_vides", reponse(RESULTATS_VIDES))

publier()
