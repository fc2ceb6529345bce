#!/usr/bin/python3
"""Golden bytes of service calls through generic proxies, built independently of the C++ code.

The test interface IServiceEssai (methods 3 to 7): Additionner(A, B: Integer): Integer;
Saluer(const ANom: string; out AReponse: string); Deplacer(const APoint: TPointEssai;
var ACompteur: Integer; out ALongueur: Double); Copier(const AValeur: IValeurEssai;
out ACopie: IValeurEssai); Compter: Integer safecall.

Sent parameters go in declaration order, returned ones from the last to the first; Self writes
nothing (content only of an object that has none). Prints: name, a blank, the bytes in hex.
"""

import struct
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import guid, i32, publier  # noqa: E402

SERVICE = "{5A1C0E3B-7D2F-4B8A-9C61-0F2E3D4C5B6A}"


def chaine(texte):
    o = texte.encode("utf-8")
    return i32(len(o)) + o


def objet(classe, contenu):
    return chaine(classe.upper()) + contenu


def serialiseur(classe, contenu=b""):
    return objet(classe, contenu)


def parametre(nom, position, mode, s):
    return chaine(nom) + chaine(nom) + i32(position) + bytes([mode]) + s


def methode(nom, taille, avec_resultat, parametres):
    o = chaine(nom) + struct.pack("<H", taille) + bytes([1 if avec_resultat else 0]) + i32(0)
    o += i32(len(parametres)) + b"".join(parametres)
    return o


raw4 = serialiseur("TSerialisateurParametreRaw", i32(4))
self_ = serialiseur("TSerialisateurParametreInterface", guid(SERVICE))

vecteurs = {
    # Additionner(2, 40) = 42: A and B sent, the result returned.
    "additionner_parametres": i32(2) + i32(40),
    "additionner_resultats": i32(42),
    # Saluer('Zoé') gives 'Bonjour Zoé'.
    "saluer_parametres": chaine("Zoé"),
    "saluer_resultats": chaine("Bonjour Zoé"),
    # Deplacer((X 3, Y 4, Nom 'P'), 5): the record's fields one after the other, then the var;
    # back: ALongueur 5.0 first (last parameter), then ACompteur 6.
    "deplacer_parametres": i32(3) + i32(4) + chaine("P") + i32(5),
    "deplacer_resultats": struct.pack("<d", 5.0) + i32(6),
    # Copier(TValeurEssai 'abc') gives a new TValeurEssai 'abc!'.
    "copier_parametres": objet("TValeurEssai", chaine("abc")),
    "copier_resultats": objet("TValeurEssai", chaine("abc!")),
    # Compter (safecall) = 7: nothing sent; back Result 7, then HResult S_OK.
    "compter_parametres": b"",
    "compter_resultats": i32(7) + i32(0),
    # The descriptor of Additionner (content of the method description).
    "methode_additionner": methode("Additionner", 12, True, [
        parametre("Result", 0, 2, raw4),
        parametre("Self", 8, 3, self_),
        parametre("A", 12, 1, raw4),
        parametre("B", 16, 1, raw4),
    ]),
    # The descriptor of Compter: safecall, HResult first, the result last as out.
    "methode_compter": methode("Compter", 8, True, [
        parametre("HResult", 0, 2, raw4),
        parametre("Self", 8, 3, self_),
        parametre("Result", 12, 6, raw4),
    ]),
}

publier(vecteurs)
