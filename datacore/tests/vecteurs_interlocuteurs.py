#!/usr/bin/python3
"""Golden bytes of the service proxies, built independently of the C++ code with struct and uuid.

Prints one line per vector: its name, a blank, then its bytes in lower-case hexadecimal.
"""

import struct
import uuid

SERVICE = "{0EC02013-FAA4-4916-BCD2-556B43D6F34E}"


def chaine(texte):
    o = texte.encode("utf-8")
    return struct.pack("<i", len(o)) + o


def guid(texte):
    return uuid.UUID(texte).bytes_le


vecteurs = {
    # The content of a proxy: its service GUID, Data1..Data3 little-endian, then Data4.
    "proxy_contenu": guid(SERVICE),
    # The same proxy as an object: its class name in capitals, then the content.
    "proxy_objet": chaine("TPROXYESSAI") + guid(SERVICE),
    # Its trace information with the plain binary formatter, where elements write nothing.
    "proxy_trace_info": chaine("TProxyEssai") + guid(SERVICE),
}

for nom, octets in vecteurs.items():
    print(nom, octets.hex())
