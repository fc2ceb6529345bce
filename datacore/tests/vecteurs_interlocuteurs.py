#!/usr/bin/python3
"""Golden bytes of the service proxies, built independently of the C++ code with struct and uuid.

Prints one line per vector: its name, a blank, then its bytes in lower-case hexadecimal.
"""

import uuid
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import chaine, guid, publier  # noqa: E402

SERVICE = "{0EC02013-FAA4-4916-BCD2-556B43D6F34E}"


vecteurs = {
    # The content of a proxy: its service GUID, Data1..Data3 little-endian, then Data4.
    "proxy_contenu": guid(SERVICE),
    # The same proxy as an object: its class name in capitals, then the content.
    "proxy_objet": chaine("TPROXYESSAI") + guid(SERVICE),
    # Its trace information with the plain binary formatter, where elements write nothing.
    "proxy_trace_info": chaine("TProxyEssai") + guid(SERVICE),
}

publier(vecteurs)
