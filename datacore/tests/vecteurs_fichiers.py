#!/usr/bin/python3
"""Golden bytes of what the network formatter writes into a network file, built with struct only.

Prints one line per vector: its name, a blank, then its bytes in lower-case hexadecimal.

Layouts (binary formatter, little-endian, no tags):
- the 16-bit signature a formatter class is chosen by: the first two bytes of the file, as an
  unsigned little-endian value;
- string: 32-bit signed byte count, then the bytes in the class's encoding (UTF-8, or UTF-16LE);
- GUID: Data1 (32 bits), Data2, Data3 (16 bits each) little-endian, then the 8 bytes of Data4.
"""

import struct
import uuid
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import chaine, publier, v, vecteurs  # noqa: E402

guid = uuid.UUID("{2010B855-F1C3-4C45-8AEF-4FFC27F847D0}").bytes_le

# Written by a network formatter of a UTF-8 class over a file: the signature 0x4F52, "Réseau", -2,
# the registry's GUID.
v("net_utf8", struct.pack("<H", 0x4F52) + chaine("Réseau") + struct.pack("<i", -2) + guid)
# The same through a class whose strings are UTF-16: only the string changes.
v("net_unicode", struct.pack("<H", 0x4F52) + chaine("Réseau", "utf-16-le") + struct.pack("<i", -2) + guid)
# A file that starts with the bytes "RO": its signature is 0x4F52.
v("signature_ro", b"RO" + bytes([3, 9]))

publier()
