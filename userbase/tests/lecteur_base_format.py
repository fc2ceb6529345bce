#!/usr/bin/python3
"""A reader of user-base files written from the description of the base-file format alone, taken to
the letter, with nothing of the controller's code nor of its other test readers.

  lecteur_base_format.py FICHIER      prints the base the file holds as JSON, or exits with status 1
                                      and the reason on stderr

Layout (little-endian; a string is a signed 32-bit byte count, then that many bytes of UTF-8; a size
is a signed 32-bit count of the bytes that follow it up to the end of its section):
- file header, 276 bytes: u16 signature, byte VersionFichier, byte SousVersionFichier, the writing
  program's name (a length byte, then 255 bytes), four u32 version numbers;
- base header: 44 bytes (i32 NombreNetDonnees, the identifier as a length byte and 38 bytes, one
  reserved byte), or the i32 count alone in a file whose VersionFichier is 1 and SousVersionFichier 0;
- "PARAM", a size, the parameters (none in a user base: the size is 0);
- NombreNetDonnees data sections: "DATA", the data object's name, its class name (not consulted), a
  size, the content. A table's content: u32 identifier counter, u32 article count N, then N articles,
  each behind a u32 marker "ArTi" (or "AnEc": an article that could not be written, nothing follows);
- then, while the next string is "CMD": a size and one command written as an object (its class
  name, then its content). Any other string, or the end of the file, ends the reading there,
  without error. The reader says where it stopped.

A command "MA" (an article modification) is the data object's name, the kind (i32: 0 creation,
1 modification, 2 deletion), then the article as an embedded stream (i32 count and bytes): the
object name "TARTICLENETXISERIALISE", its one-byte header, the identifier (u32), the format number
(i32), then the article's record. Commands are applied in order: a creation adds the article (the
counter rises to its identifier), a modification replaces the article of that identifier, a
deletion removes it; an identifier the table does not hold makes the command do nothing.

Records, field by field (Cardinal u32, Boolean one byte, byte array i32 count then the bytes):
- "Tessaly": Ident, Email, MotDePasse (28 bytes as they are), Guid, Etat (one byte), Details;
- "ProfilServeur": Ident, Nom, PortTcpEcoute, BaseAssociee, PosteHote, AdresseHote (the IPv4
  address, network byte order), Iconifier, DemarrerEnService;
- "Utilisateur": Ident, GenreUtilisateur (Cardinal), Civilite, Nom, Prenom, LoginUtilisateurHexa,
  MotDePasseHexa, MDPModifiable, AdminPotentiel, Email, NumTelephoneFixe, NumTelephonePortable,
  IdentifiantLDAP, IdentifiantCAS, IdentTessaly (Cardinal);
- "GroupeUtilisateurs": Ident, Nom, Autorisations (Cardinal), Droits (byte array), DeconnexionAuto,
  DelaiDeconnexion, IdentTessaly, DroitsKRV (byte array);
- "AffectationUtilisateur": Ident, IdentProfilServeur, IdentUtilisateur, IdentGroupeUtilisateurs.
Only the current layout (version 3.0.2 and later) is read.
"""

import json
import struct
import sys


class Illisible(Exception):
    pass


class Curseur:
    def __init__(self, octets, position=0, fin=None):
        self.octets = octets
        self.p = position
        self.fin = len(octets) if fin is None else fin

    def prendre(self, n):
        if n < 0 or self.p + n > self.fin:
            raise Illisible("lecture au-delà de la fin à l'octet %d (%d octets demandés)" % (self.p, n))
        o = self.octets[self.p:self.p + n]
        self.p += n
        return o

    def i32(self):
        return struct.unpack("<i", self.prendre(4))[0]

    def u32(self):
        return struct.unpack("<I", self.prendre(4))[0]

    def octet(self):
        return self.prendre(1)[0]

    def booleen(self):
        return self.octet() != 0

    def chaine(self):
        n = self.i32()
        if n <= 0:
            return ""
        return self.prendre(n).decode("utf-8")

    def tableau(self):
        n = self.i32()
        return self.prendre(max(n, 0))

    def chaine_tentee(self):
        """A string read without strictness: None when the stream cannot give one."""
        debut = self.p
        try:
            return self.chaine()
        except (Illisible, UnicodeDecodeError):
            self.p = debut
            return None


def adresse(n):
    return ".".join(str(b) for b in struct.pack("<I", n))


LECTEURS = {
    "Tessaly": lambda c: {"Ident": c.u32(), "Email": c.chaine(), "MotDePasse": c.prendre(28).hex(),
                          "Guid": c.chaine(), "Etat": c.octet(), "Details": c.chaine()},
    "ProfilServeur": lambda c: {"Ident": c.u32(), "Nom": c.chaine(), "PortTcpEcoute": c.chaine(),
                                "BaseAssociee": c.chaine(), "PosteHote": c.chaine(), "AdresseHote": adresse(c.u32()),
                                "Iconifier": c.booleen(), "DemarrerEnService": c.booleen()},
    "Utilisateur": lambda c: {"Ident": c.u32(), "GenreUtilisateur": c.u32(), "Civilite": c.chaine(),
                              "Nom": c.chaine(), "Prenom": c.chaine(), "LoginUtilisateurHexa": c.chaine(),
                              "MotDePasseHexa": c.chaine(), "MDPModifiable": c.booleen(),
                              "AdminPotentiel": c.booleen(), "Email": c.chaine(), "NumTelephoneFixe": c.chaine(),
                              "NumTelephonePortable": c.chaine(), "IdentifiantLDAP": c.chaine(),
                              "IdentifiantCAS": c.chaine(), "IdentTessaly": c.u32()},
    "GroupeUtilisateurs": lambda c: {"Ident": c.u32(), "Nom": c.chaine(), "Autorisations": c.u32(),
                                     "Droits": c.tableau().hex(), "DeconnexionAuto": c.booleen(),
                                     "DelaiDeconnexion": c.u32(), "IdentTessaly": c.u32(),
                                     "DroitsKRV": c.tableau().hex()},
    "AffectationUtilisateur": lambda c: {"Ident": c.u32(), "IdentProfilServeur": c.u32(), "IdentUtilisateur": c.u32(),
                                         "IdentGroupeUtilisateurs": c.u32()},
}

ARTI, ANEC = 0x69547241, 0x63456E41
CLASSE_ARTICLE = "TARTICLENETXISERIALISE"


def lire_table(nom, c):
    debut, fin = c.p, c.fin
    compteur = c.u32()
    nombre = c.u32()
    articles = {}
    for _ in range(nombre):
        marqueur = c.u32()
        if marqueur == ANEC:
            continue
        if marqueur != ARTI:
            raise Illisible("%s : marqueur d'article %08x à l'octet %d" % (nom, marqueur, c.p - 4))
        article = LECTEURS[nom](c)
        if article["Ident"] == 0:
            raise Illisible("%s : article d'identifiant 0" % nom)
        if article["Ident"] in articles:
            raise Illisible("%s : identifiant %d en double" % (nom, article["Ident"]))
        articles[article["Ident"]] = article
        compteur = max(compteur, article["Ident"])
    if c.p != fin:
        raise Illisible("%s : %d octets lus pour une section de %d" % (nom, c.p - debut, fin - debut))
    return {"compteur": compteur, "articles": articles}


def lire(octets):
    c = Curseur(octets)
    signature = struct.unpack("<H", c.prendre(2))[0]
    version_fichier, sous_version = c.octet(), c.octet()
    nom = c.prendre(256)
    produit = nom[1:1 + nom[0]].decode("cp1252")
    numeros = [c.u32() & 0xFF for _ in range(4)]
    if version_fichier == 1 and sous_version == 0:
        nombre = c.i32()
        identifiant = ""
    else:
        nombre = c.i32()
        zone = c.prendre(39)
        identifiant = zone[1:1 + min(zone[0], 38)].decode("cp1252")
        c.prendre(1)
    if numeros[:3] < [3, 0, 2]:
        raise Illisible("version %s : disposition antérieure, non lue ici" % ".".join(map(str, numeros)))
    if c.chaine() != "PARAM":
        raise Illisible("section PARAM attendue")
    taille = c.i32()
    if taille != 0:
        raise Illisible("paramètres de %d octets dans une base qui n'en écrit pas" % taille)

    tables = {}
    lues = 0
    while True:
        debut = c.p
        if c.chaine_tentee() != "DATA":
            c.p = debut
            break
        nom_donnee = c.chaine()
        c.chaine()
        taille = c.i32()
        if taille < 0:
            raise Illisible("taille négative de la section %s" % nom_donnee)
        fin = c.p + taille
        if fin > len(octets):
            raise Illisible("section %s coupée" % nom_donnee)
        if nom_donnee in LECTEURS:
            tables[nom_donnee] = lire_table(nom_donnee, Curseur(octets, c.p, fin))
        c.p = fin
        lues += 1
    if lues != nombre:
        raise Illisible("%d sections de données pour %d annoncées" % (lues, nombre))

    commandes = 0
    while True:
        debut = c.p
        if c.chaine_tentee() != "CMD":
            c.p = debut
            break
        taille = c.i32()
        fin = c.p + taille
        if taille < 0 or fin > len(octets):
            raise Illisible("commande coupée à l'octet %d" % debut)
        appliquer(Curseur(octets, c.p, fin), tables, debut)
        c.p = fin
        commandes += 1

    for t in tables.values():
        t["articles"] = [t["articles"][k] for k in sorted(t["articles"])]
    return {"signature": signature, "produit": produit, "version": numeros, "identifiant": identifiant,
            "tables": tables, "commandes": commandes, "fin_lecture": c.p, "taille": len(octets)}


def appliquer(c, tables, position):
    classe = c.chaine()
    if classe == "MP":
        # A parameter change of the base: a user base has no parameters to change.
        return
    if classe != "MA":
        raise Illisible("commande %s à l'octet %d : pas une commande de modification" % (classe, position))
    nom = c.chaine()
    genre = c.i32()
    n = c.i32()
    article = Curseur(c.prendre(n))
    if c.p != c.fin:
        raise Illisible("commande à l'octet %d : %d octets non lus" % (position, c.fin - c.p))
    if article.chaine() != CLASSE_ARTICLE:
        raise Illisible("commande à l'octet %d : article d'une autre classe" % position)
    article.octet()
    ident = article.u32()
    article.i32()
    if nom not in LECTEURS or nom not in tables:
        raise Illisible("commande à l'octet %d sur %s, inconnue de la base" % (position, nom))
    enregistrement = LECTEURS[nom](article)
    if article.p != article.fin:
        raise Illisible("commande à l'octet %d : article de %d octets non lus" % (position, article.fin - article.p))
    table = tables[nom]
    if genre == 0:
        if enregistrement["Ident"] in table["articles"]:
            raise Illisible("commande à l'octet %d : création d'un identifiant existant %d" % (position, ident))
        table["articles"][enregistrement["Ident"]] = enregistrement
        table["compteur"] = max(table["compteur"], enregistrement["Ident"])
    elif genre == 1:
        if ident in table["articles"]:
            table["articles"][ident] = enregistrement
            table["compteur"] = max(table["compteur"], ident)
    elif genre == 2:
        table["articles"].pop(ident, None)
    else:
        raise Illisible("commande à l'octet %d : genre %d" % (position, genre))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage : lecteur_base_format.py FICHIER\n")
        return 2
    with open(sys.argv[1], "rb") as f:
        octets = f.read()
    try:
        base = lire(octets)
    except (Illisible, UnicodeDecodeError, struct.error) as e:
        sys.stderr.write("%s\n" % e)
        return 1
    json.dump(base, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
