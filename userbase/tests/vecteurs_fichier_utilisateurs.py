#!/usr/bin/python3
"""Independent writer and reader of user-base files, built with struct only.

Without argument: prints one line per vector (its name, a blank, its bytes in lower-case
hexadecimal): current files and files of every older version.
With "lire FILE": reads a current user-base file and prints its content as JSON (logins and
passwords deciphered), the command journal at its end replayed, or exits with status 1 and the
reason on stderr.

Current file (little-endian): file header of 276 bytes (u16 kind 341, bytes 1 and 1, the product
name as a length byte and 255 cp1252 bytes, four u32 version numbers), base header of 44 bytes
(i32 count 5, identifier as a length byte and 38 bytes, one reserved byte), "PARAM" with its i32
size, then per table "DATA", its name, its class name, i32 size, the identifier counter, the
article count, and each article behind the marker "ArTi". Strings are an i32 byte count then
UTF-8; Cardinals u32; Booleans one byte; byte arrays an i32 count then the bytes.

The command journal follows the data sections: sections "CMD", each its i32 size then one command
written as an object: its class name (the alias "MA" for an article command), the data object's
name, the kind (i32: 0 creation, 1 modification, 2 deletion), then the article as an embedded
stream (i32 byte count, then the bytes): the object name "TARTICLENETXISERIALISE", a header byte 0,
the identifier (u32), the format number (i32), and the article's fields as the table's section
writes them after "ArTi" (deletions carry the last ones). Replayed in order: a creation adds the article (the counter rises to its identifier),
a modification replaces the article of that identifier, a deletion removes it; an identifier the
table does not hold changes nothing. A section cut short ends the journal (a crash while it was
written) and is reported with the bytes it holds.

Committed transactions: each transaction's "CMD" sections are followed by a section "VAL" (its
i32 size 24): the transaction's start (i64), its length (i64), the CRC-32 of its sections (u32) and
the CRC-32 of those 20 bytes (u32). The file header keeps, at offset 232 (after the product name,
when that is at most 227 bytes), the record of the journal: "JVAL", where the checked journal
starts (i64), how far it was known committed (i64), flags (u32, bit 0: a base made from nothing),
the CRC-32 of those 24 bytes (u32). In a file with that record, the whole sections before its start
are replayed, then only transactions whose "VAL" section checks; the rest is a cut tail, or damage
when the record says it was committed. An earlier record "JCMD" (start, length and CRC-32 of the
last transaction) ends the journal there; a file with no record whose journal holds "VAL" sections
(whole or torn in their fields) is checked as one with the record, the end of its last "VAL"
section told committed; any other file with no record replays every whole section, a last one that
does not decode being a cut tail.

Older files: four lists (profiles, users, groups, assignments), each u32 version, i32 count, u32
next ident, the fixed-size records, u32 end marker (555, 666, 666, 555).

Credentials: a scrambled buffer is a 4-byte prefix then the payload XOR a keystream of 16-bit
words seeded from the prefix (the stored-text scrambler with its default constants). Carriers hold
UTF-16 text (68 bytes for logins, 28 for passwords); the older forms hold 8-bit text.
"""

import json
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------------
# The scrambler

CONSTANTES = (0x5A3C, 0xC3A5, 0x9E37, 0x7F4A, 3, 7, 61)


def _mots(prefixe, n):
    """The first n words of the keystream seeded from the prefix: two generators of 16-bit words,
    each adding its two last words and a counter and swapping the bytes of the sum; the first fills
    a pool of p words, the second picks which word of the pool goes out, the first replaces it."""
    a1, a2, b1, b2, ca, cb, p = CONSTANTES
    m = 0xFFFF
    for k in prefixe:
        t = (a1 + a2 + ca) & m; ca += 1
        a2 = ((t << 8) | (t >> 8)) & m; a1 = (a2 + k) & m
        t = (a1 + b2 + ca) & m; ca += 1
        a1 = b2; b2 = ((t << 8) | (t >> 8)) & m; b1 = (b2 + k) & m
        t = (b1 + a2 + ca) & m; ca += 1
        b1 = a2; a2 = ((((t << 8) | (t >> 8)) & m) + k) & m
        t = (b1 + b2 + ca) & m; ca += 1
        b1 = b2; b2 = ((((t << 8) | (t >> 8)) & m) + k) & m
    ca &= m
    pool = []
    for _ in range(p):
        t = (a1 + a2 + ca) & m; ca = (ca + 1) & m
        a1 = a2; a2 = ((t << 8) | (t >> 8)) & m
        pool.append(a2)
    mots = []
    for _ in range(n):
        t = (b1 + b2 + cb) & m; cb = (cb + 1) & m
        b1 = b2; b2 = ((t << 8) | (t >> 8)) & m
        case = b2 % p
        mots.append(pool[case])
        t = (a1 + a2 + ca) & m; ca = (ca + 1) & m
        a1 = a2; a2 = ((t << 8) | (t >> 8)) & m
        pool[case] = a2
    return mots


def brouiller(tampon):
    """XORs the bytes after the 4-byte prefix with the keystream, word by word, low byte first (its
    own inverse); an odd last byte stays as it is."""
    o = bytes(tampon)
    n = max(0, (len(o) - 4) // 2)
    if n == 0:
        return o
    flux = struct.pack("<%dH" % n, *_mots(o[:4], n))
    corps = int.from_bytes(o[4:4 + 2 * n], "little") ^ int.from_bytes(flux, "little")
    return o[:4] + corps.to_bytes(2 * n, "little") + o[4 + 2 * n:]


def porteur(texte, taille, prefixe=b"\x11\x22\x33\x44"):
    data = texte.encode("utf-16-le")[: taille - 4]
    return brouiller(prefixe + data + bytes(taille - 4 - len(data)))


def lire_porteur(octets):
    clair = brouiller(octets)[4:]
    texte = clair[: len(clair) & ~1].decode("utf-16-le", "replace")
    return texte.split("\0")[0]


# The clear text that older files store for "no password".
MARQUEUR_SANS_MOT_DE_PASSE = "@pelvaroù52#"


def forme_ancienne(texte, taille, prefixe=b"\x55\x66\x77\x08"):
    data = texte.encode("cp1252")[: taille - 4]
    return brouiller(prefixe + data + bytes(taille - 4 - len(data)))


# ---------------------------------------------------------------------------------------------
# Current files

ORDRE = [("Tessaly", "TNetTessalyUTI"), ("ProfilServeur", "TNetProfilServeur"), ("Utilisateur", "TNetUtilisateur"),
         ("GroupeUtilisateurs", "TNetGroupeUtilisateurs"), ("AffectationUtilisateur", "TNetAffectationUtilisateur")]
IDENT_BASE = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"


def chaine(texte):
    o = texte.encode("utf-8")
    return struct.pack("<i", len(o)) + o


def courte(texte, capacite):
    o = texte.encode("cp1252")[:capacite]
    return bytes([len(o)]) + o + bytes(capacite - len(o))


def u32(n):
    return struct.pack("<I", n)


def booleen(b):
    return b"\x01" if b else b"\x00"


def tableau(o):
    return struct.pack("<i", len(o)) + o


def net_tessaly(a):
    return (u32(a["Ident"]) + chaine(a["Email"]) + porteur(a["MotDePasse"], 28) + chaine(a["Guid"]) +
            bytes([a["Etat"]]) + chaine(a["Details"]))


def net_profil(p):
    return (u32(p["Ident"]) + chaine(p["Nom"]) + chaine(p["PortTcpEcoute"]) + chaine(p["BaseAssociee"]) +
            chaine(p["PosteHote"]) + u32(p["AdresseHote"]) + booleen(p["Iconifier"]) +
            booleen(p["DemarrerEnService"]))


def hexa(o):
    return o.hex().upper()


def net_utilisateur(u):
    return (u32(u["Ident"]) + u32(u["GenreUtilisateur"]) + chaine(u["Civilite"]) + chaine(u["Nom"]) +
            chaine(u["Prenom"]) + chaine(hexa(porteur(u["Login"], 68))) +
            chaine(hexa(porteur(u["MotDePasse"], 28))) + booleen(u["MDPModifiable"]) +
            booleen(u["AdminPotentiel"]) + chaine(u["Email"]) + chaine(u["NumTelephoneFixe"]) +
            chaine(u["NumTelephonePortable"]) + chaine(u["IdentifiantLDAP"]) + chaine(u["IdentifiantCAS"]) +
            u32(u["IdentTessaly"]))


def net_groupe(g):
    return (u32(g["Ident"]) + chaine(g["Nom"]) + u32(g["Autorisations"]) + tableau(g["Droits"]) +
            booleen(g["DeconnexionAuto"]) + u32(g["DelaiDeconnexion"]) + u32(g["IdentTessaly"]) +
            tableau(g["DroitsKRV"]))


def net_affectation(a):
    return u32(a["Ident"]) + u32(a["IdentProfilServeur"]) + u32(a["IdentUtilisateur"]) + u32(a["IdentGroupeUtilisateurs"])


# Files written before 3.0.1: users without first name, telephones, CAS identifier and account,
# groups without account and second rights; before 3.0.2: with the account.
def net_utilisateur_ancien(u, avec_compte):
    o = (u32(u["Ident"]) + u32(u["GenreUtilisateur"]) + chaine(u["Nom"]) + chaine(hexa(porteur(u["Login"], 68))) +
         chaine(hexa(porteur(u["MotDePasse"], 28))) + booleen(u["MDPModifiable"]) + booleen(u["AdminPotentiel"]) +
         chaine(u["Email"]) + chaine(u["IdentifiantLDAP"]))
    return o + u32(u["IdentTessaly"]) if avec_compte else o


def net_groupe_ancien(g, avec_compte):
    o = (u32(g["Ident"]) + chaine(g["Nom"]) + u32(g["Autorisations"]) + tableau(g["Droits"]) +
         booleen(g["DeconnexionAuto"]) + u32(g["DelaiDeconnexion"]))
    return o + u32(g["IdentTessaly"]) if avec_compte else o


ECRIVAINS = [net_tessaly, net_profil, net_utilisateur, net_groupe, net_affectation]


def ecrivains(version):
    """The writers of the layout of that file version (numbers compared one by one)."""
    v = tuple(version)
    if v < (3, 0, 1):
        return [net_tessaly, net_profil, lambda u: net_utilisateur_ancien(u, False),
                lambda g: net_groupe_ancien(g, False), net_affectation]
    if v < (3, 0, 2):
        return [net_tessaly, net_profil, lambda u: net_utilisateur_ancien(u, True),
                lambda g: net_groupe_ancien(g, True), net_affectation]
    return ECRIVAINS


def fichier_courant(tables, produit="ORBALIS", version=(3, 0, 2, 0), genre=341):
    """tables: five (counter, [articles]) in the file's order."""
    o = struct.pack("<HBB", genre, 1, 1) + courte(produit, 255) + struct.pack("<4I", *version)
    o += struct.pack("<i", 5) + courte(IDENT_BASE, 38) + b"\0"
    o += chaine("PARAM") + struct.pack("<i", 0)
    for (nom, classe), ecrire, (compteur, articles) in zip(ORDRE, ecrivains(version), tables):
        contenu = u32(compteur) + u32(len(articles)) + b"".join(b"ArTi" + ecrire(a) for a in articles)
        o += chaine("DATA") + chaine(nom) + chaine(classe) + struct.pack("<i", len(contenu)) + contenu
    return o


# ---------------------------------------------------------------------------------------------
# Reader of current files

class Lecteur:
    def __init__(self, o):
        self.o, self.p = o, 0

    def prendre(self, n):
        if n < 0 or self.p + n > len(self.o):
            raise ValueError("fichier tronqué à %d" % self.p)
        r = self.o[self.p:self.p + n]
        self.p += n
        return r

    def u32(self):
        return struct.unpack("<I", self.prendre(4))[0]

    def i32(self):
        return struct.unpack("<i", self.prendre(4))[0]

    def octet(self):
        return self.prendre(1)[0]

    def chaine(self):
        return self.prendre(self.i32()).decode("utf-8")

    def tableau(self):
        return self.prendre(self.i32())


def lire_tessaly(l):
    return {"Ident": l.u32(), "Email": l.chaine(), "MotDePasse": lire_porteur(l.prendre(28)), "Guid": l.chaine(),
            "Etat": l.octet(), "Details": l.chaine()}


def lire_profil(l):
    return {"Ident": l.u32(), "Nom": l.chaine(), "PortTcpEcoute": l.chaine(), "BaseAssociee": l.chaine(),
            "PosteHote": l.chaine(), "AdresseHote": l.u32(), "Iconifier": l.octet(), "DemarrerEnService": l.octet()}


def lire_utilisateur(l):
    u = {"Ident": l.u32(), "GenreUtilisateur": l.u32(), "Civilite": l.chaine(), "Nom": l.chaine(),
         "Prenom": l.chaine()}
    login, mdp = l.chaine(), l.chaine()
    if len(login) != 136 or len(mdp) != 56:
        raise ValueError("porteurs de taille incorrecte")
    u["Login"] = lire_porteur(bytes.fromhex(login))
    u["MotDePasse"] = lire_porteur(bytes.fromhex(mdp))
    u.update({"MDPModifiable": l.octet(), "AdminPotentiel": l.octet(), "Email": l.chaine(),
              "NumTelephoneFixe": l.chaine(), "NumTelephonePortable": l.chaine(), "IdentifiantLDAP": l.chaine(),
              "IdentifiantCAS": l.chaine(), "IdentTessaly": l.u32()})
    return u


def lire_groupe(l):
    return {"Ident": l.u32(), "Nom": l.chaine(), "Autorisations": l.u32(), "Droits": l.tableau().hex(),
            "DeconnexionAuto": l.octet(), "DelaiDeconnexion": l.u32(), "IdentTessaly": l.u32(),
            "DroitsKRV": l.tableau().hex()}


def lire_affectation(l):
    return {"Ident": l.u32(), "IdentProfilServeur": l.u32(), "IdentUtilisateur": l.u32(),
            "IdentGroupeUtilisateurs": l.u32()}


LECTEURS = [lire_tessaly, lire_profil, lire_utilisateur, lire_groupe, lire_affectation]


def lire_fichier_courant(o):
    l = Lecteur(o)
    genre, v1, v2 = struct.unpack("<HBB", l.prendre(4))
    if genre != 341 or (v1, v2) != (1, 1):
        raise ValueError("entête %d %d %d" % (genre, v1, v2))
    n = l.octet()
    nom = l.prendre(255)[:n].decode("cp1252")
    version = list(struct.unpack("<4I", l.prendre(16)))
    nombre = l.i32()
    n = l.octet()
    ident = l.prendre(38)[:n].decode("cp1252")
    l.prendre(1)
    r = {"produit": nom, "version": version, "nombre": nombre, "identifiant": ident, "tables": {}}
    if l.chaine() != "PARAM":
        raise ValueError("PARAM attendu")
    l.prendre(l.i32())
    for (nom_table, classe), lire in zip(ORDRE, LECTEURS):
        if l.chaine() != "DATA" or l.chaine() != nom_table or l.chaine() != classe:
            raise ValueError("section %s attendue" % nom_table)
        taille = l.i32()
        fin = l.p + taille
        compteur, nb = l.u32(), l.u32()
        articles = []
        non_ecrits = 0
        for _ in range(nb):
            marqueur = l.prendre(4)
            if marqueur == b"AnEc":  # an article that could not be converted: nothing follows
                non_ecrits += 1
                continue
            if marqueur != b"ArTi":
                raise ValueError("marqueur d'article dans %s" % nom_table)
            articles.append(lire(l))
        if l.p != fin:
            raise ValueError("taille de %s : %d lus, %d annoncés" % (nom_table, l.p - fin + taille, taille))
        r["tables"][nom_table] = {"compteur": compteur, "articles": articles, "non_ecrits": non_ecrits}
    debut = l.p
    r["commandes"], r["fin_coupee"], r["journal_endommage"] = rejouer_journal(l, r["tables"])
    r["octets_journal"] = l.p - debut
    return r


def _section(o, p):
    """(name, start of content, end) of the section at p, or None when it is not whole."""
    if len(o) - p < 11:
        return None
    n, = struct.unpack_from("<i", o, p)
    if n != 3:
        return None
    nom = o[p + 4:p + 7]
    t, = struct.unpack_from("<i", o, p + 7)
    if t < 0 or p + 11 + t > len(o):
        return None
    return nom, p + 11, p + 11 + t


def limite_journal(o, debut):
    """(where the committed journal ends, positions of the "VAL" sections in it, damaged)."""
    zone = o[232:260] if len(o) >= 276 and o[4] <= 227 else b""
    if zone[:4] == b"JVAL" and struct.unpack_from("<I", zone, 24)[0] == zlib.crc32(zone[:24]):
        depart, confirmee, _drapeaux = struct.unpack_from("<qqI", zone, 4)
        if depart < 276 or confirmee < depart:
            depart, confirmee = debut, debut
        depart = min(max(depart, debut), len(o))
    elif zone[:4] == b"JVAL":
        depart, confirmee = debut, debut
    elif zone[:4] == b"JCMD" and struct.unpack_from("<I", zone, 24)[0] == zlib.crc32(zone[:24]):
        d, n, crc = struct.unpack_from("<qqI", zone, 4)
        if 276 <= d <= len(o) and n >= 0:
            if n <= len(o) - d and zlib.crc32(o[d:d + n]) == crc:
                return d + n, [], False
            return d, [], False
        return len(o), [], False
    else:
        # No record: a journal holding "VAL" sections (whole, or torn in their fields) is this
        # version's, checked as with the record, the end of its last "VAL" section told committed.
        derniere = None
        p = debut
        while True:
            s = _section(o, p)
            if s is None:
                break
            nom, c, f = s
            if nom == b"VAL" and f - c == 24:
                derniere = f
            elif nom != b"CMD":
                break
            p = f
        if derniere is None:
            return len(o), [], False
        depart, confirmee = debut, derniere
    clotures = []
    p = depart
    while p < len(o):
        t0 = p
        fin = None
        while True:
            s = _section(o, p)
            if s is None:
                break
            nom, c, f = s
            if nom == b"CMD":
                p = f
                continue
            if nom != b"VAL" or f - c != 24:
                break
            d, n, crc, crcv = struct.unpack_from("<qqII", o, c)
            if crcv != zlib.crc32(o[c:c + 20]) or d != t0 or n != p - t0 or zlib.crc32(o[t0:p]) != crc:
                break
            fin = f
            break
        if fin is None:
            break
        clotures.append(p)
        p = fin
    # The committed journal ends after the last transaction that checks.
    limite = clotures[-1] + 35 if clotures else depart
    return limite, clotures, confirmee > limite


def rejouer_journal(l, tables):
    """Replays the committed "CMD" sections from l's position into the tables; (commands replayed,
    bytes left after the committed journal, whether the record tells those bytes committed)."""
    lecteurs = {nom: lire for (nom, _classe), lire in zip(ORDRE, LECTEURS)}
    nombre = 0
    limite, clotures, endommage = limite_journal(l.o, l.p)
    sans_verification = not clotures and l.o[232:236] != b"JVAL"
    o_complet = l.o
    l.o = o_complet[:limite]
    try:
        nombre = _rejouer(l, tables, lecteurs, set(clotures), sans_verification)
    finally:
        l.o = o_complet
    return nombre, len(l.o) - l.p, endommage


def _rejouer(l, tables, lecteurs, clotures, sans_verification):
    nombre = 0
    # Each table's articles by identifier (their place in its list), kept beside the lists: a long
    # journal of creations is replayed in linear time.
    places = {}
    while l.p < len(l.o):
        if l.p in clotures:
            l.p += 35
            continue
        debut = l.p
        try:
            if l.chaine() != "CMD":
                raise ValueError("section CMD attendue à %d" % debut)
            taille = l.i32()
            if taille < 0 or l.p + taille > len(l.o):
                raise IndexError("section coupée")
        except (ValueError, IndexError, UnicodeDecodeError):
            # Cut short: the tag, its size or its content does not fit in what is left.
            l.p = debut
            break
        fin = l.p + taille
        if sans_verification and fin == len(l.o):
            # The last section of a file without checks: torn inside when it does not decode.
            sauve = l.p
            try:
                essai = dict((k, {"compteur": v["compteur"], "articles": list(v["articles"]),
                                  "non_ecrits": v["non_ecrits"]}) for k, v in tables.items())
                l.p = debut
                _rejouer(l, essai, lecteurs, set(), False)
            except (ValueError, IndexError, UnicodeDecodeError, struct.error):
                l.p = debut
                break
            l.p = sauve
        alias = l.chaine()
        if alias != "MA":
            raise ValueError("commande %s inconnue à %d" % (alias, debut))
        nom = l.chaine()
        genre = l.i32()
        article = Lecteur(l.tableau())
        if article.chaine() != "TARTICLENETXISERIALISE" or article.octet() != 0:
            raise ValueError("article de commande illisible à %d" % debut)
        ident = article.u32()
        article.i32()  # the format number
        if nom not in tables:
            raise ValueError("commande sur %s inconnue à %d" % (nom, debut))
        table = tables[nom]
        valeur = lecteurs[nom](article)
        if valeur["Ident"] != ident:
            raise ValueError("identifiant de commande à %d" % debut)
        if article.p != len(article.o) or l.p != fin:
            raise ValueError("taille de commande à %d" % debut)
        articles = table["articles"]
        if nom not in places:
            places[nom] = {a["Ident"]: i for i, a in enumerate(articles)}
        index = places[nom]
        place = index.get(ident)
        if genre == 0:
            if place is None:
                index[ident] = len(articles)
                articles.append(valeur)
            table["compteur"] = max(table["compteur"], ident)
        elif genre == 1:
            if place is not None:
                articles[place] = valeur
        elif genre == 2:
            if place is not None:
                del articles[place]
                places[nom] = {a["Ident"]: i for i, a in enumerate(articles)}
        else:
            raise ValueError("genre de commande %d à %d" % (genre, debut))
        nombre += 1
    return nombre


# ---------------------------------------------------------------------------------------------
# Older files

def ansi(texte, n):
    o = texte.encode("cp1252")[:n]
    return bytes([len(o)]) + o + bytes(n - len(o))


def large(texte, n):
    o = texte.encode("utf-16-le")[: 2 * n]
    return struct.pack("<H", len(o) // 2) + o + bytes(2 * n - len(o))


def place(taille, champs):
    r = bytearray(taille)
    for decalage, o in champs:
        assert decalage + len(o) <= taille, (decalage, len(o), taille)
        r[decalage:decalage + len(o)] = o
    return bytes(r)


def sockaddr(adresse, port):
    return struct.pack("<H", 2) + struct.pack(">H", port) + bytes(adresse) + bytes(8)


def ancien_profil(v, p):
    ident = u32(p["Ident"])
    adresse = sockaddr(p.get("Adresse", [0, 0, 0, 0]), p.get("Port", 0))
    if v in (1, 2):
        ico = 368 if v == 1 else 418
        return place({1: 372, 2: 420}[v], [(0, ident), (4, ansi(p["Nom"], 32)),
                                           (38, struct.pack("<H", int(p["PortTcpEcoute"]))),
                                           (40, ansi(p["BaseAssociee"], 255)), (296, ansi(p["PosteHote"], 30)),
                                           (328, adresse), (ico, booleen(p["Iconifier"])),
                                           (ico + 1, booleen(p["DemarrerEnService"]))])
    if v in (3, 4):
        ico = 446 if v == 3 else 454
        return place({3: 448, 4: 456}[v], [(0, ident), (4, ansi(p["Nom"], 32)), (37, ansi(p["PortTcpEcoute"], 30)),
                                           (68, ansi(p["BaseAssociee"], 255)), (324, ansi(p["PosteHote"], 30)),
                                           (356, adresse), (ico, booleen(p["Iconifier"])),
                                           (ico + 1, booleen(p["DemarrerEnService"]))])
    return place(808, [(0, ident), (4, large(p["Nom"], 32)), (70, large(p["PortTcpEcoute"], 30)),
                       (132, large(p["BaseAssociee"], 255)), (644, large(p["PosteHote"], 30)), (708, adresse),
                       (806, booleen(p["Iconifier"])), (807, booleen(p["DemarrerEnService"]))])


def ancien_utilisateur(v, u):
    ident = u32(u["Ident"])
    # The 16-byte password field: a 4-byte prefix and up to 12 scrambled characters; no password is
    # written as the fixed 12-character marker.
    mdp16 = forme_ancienne(u["MotDePasse"] or MARQUEUR_SANS_MOT_DE_PASSE, 16)
    if v in (1, 2, 7):
        m, mdpm, adm = (41, 57, 79) if v == 1 else (72, 88, 110)
        return place(80 if v == 1 else 112, [(0, ident), (4, ansi(u["Nom"], 32)), (37, ansi(u["Login"], 3)),
                                             (m, mdp16), (mdpm, booleen(u["MDPModifiable"])),
                                             (adm, booleen(u["AdminPotentiel"]))])
    if v == 9:
        return place(91, [(0, ident), (4, ansi(u["Nom"], 32)), (37, forme_ancienne(u["Login"], 36)), (73, mdp16),
                          (89, booleen(u["MDPModifiable"])), (90, booleen(u["AdminPotentiel"]))])
    return place(168, [(0, ident), (4, large(u["Nom"], 32)), (70, porteur(u["Login"], 68)),
                       (138, porteur(u["MotDePasse"], 28)), (166, booleen(u["MDPModifiable"])),
                       (167, booleen(u["AdminPotentiel"]))])


def ancien_groupe(v, g):
    ident = u32(g["Ident"])
    droits = g.get("Droits", bytes(32))
    if v == 10:
        return place(108, [(0, ident), (4, large(g["Nom"], 32)), (70, bytes([g["Autorisations"]])), (71, droits),
                           (103, booleen(g.get("DeconnexionAuto", False))),
                           (104, u32(g.get("DelaiDeconnexion", 0)))])
    champs = [(0, ident), (4, ansi(g["Nom"], 32)), (37, bytes([g["Autorisations"]])), (38, droits)]
    if v == 7:
        champs += [(70, booleen(g.get("DeconnexionAuto", False))), (72, u32(g.get("DelaiDeconnexion", 0)))]
        return place(76, champs)
    if v in (8, 9):
        champs += [(70, booleen(g.get("DeconnexionAuto", False))), (71, u32(g.get("DelaiDeconnexion", 0)))]
        return place(75, champs)
    return place(72, champs)


def liste(version, ident_suivant, records, marqueur, nombre=None):
    n = len(records) if nombre is None else nombre
    return u32(version) + struct.pack("<i", n) + u32(ident_suivant) + b"".join(records) + u32(marqueur)


def fichier_ancien(vp, profils, vu, utilisateurs, vg, groupes, affectations, vu_records=None, vg_records=None):
    vu_records = vu_records or vu
    vg_records = vg_records or vg
    o = liste(vp, 1 + max([p["Ident"] for p in profils] + [0]), [ancien_profil(vp, p) for p in profils], 555)
    o += liste(vu, 1 + max([u["Ident"] for u in utilisateurs] + [0]),
               [ancien_utilisateur(vu_records, u) for u in utilisateurs], 666)
    o += liste(vg, 1 + max([g["Ident"] for g in groupes] + [0]), [ancien_groupe(vg_records, g) for g in groupes], 666)
    o += liste(1, 1 + max([a[0] for a in affectations] + [0]), [struct.pack("<4I", *a) for a in affectations], 555)
    return o


# ---------------------------------------------------------------------------------------------
# The vectors

def utilisateur_ancien(ident, nom, login, mdp, mdpm=False, adm=True):
    return {"Ident": ident, "Nom": nom, "Login": login, "MotDePasse": mdp, "MDPModifiable": mdpm,
            "AdminPotentiel": adm}


def profil_ancien(ident, nom, port="4500", base="Planning.krv"):
    return {"Ident": ident, "Nom": nom, "PortTcpEcoute": port, "BaseAssociee": base, "PosteHote": "POSTE1",
            "Adresse": [192, 168, 1, 20], "Port": 4500, "Iconifier": True, "DemarrerEnService": False}


def droits(*numeros):
    o = bytearray(32)
    for n in numeros:
        o[n // 8] |= 1 << (n % 8)
    return bytes(o)


def vecteurs():
    v = {}
    profils = [profil_ancien(1, "Lycée Nord"), profil_ancien(2, "Collège Sud", "4501")]
    # Users: the documented cases (empty name + login "ab"; "SSO" keeping the case of its password).
    utilisateurs = [utilisateur_ancien(1, "", "SPR", "Secret", True), utilisateur_ancien(2, "", "ab", "pwd"),
                    utilisateur_ancien(3, "Dupont", "SSO", "MiXte"), utilisateur_ancien(4, "Durand", "INV", "")]
    groupes = [{"Ident": 1, "Nom": "Administration", "Autorisations": 1, "Droits": droits(1, 2, 29)},
               {"Ident": 2, "Nom": "Modification", "Autorisations": 2, "Droits": droits(1, 29)},
               {"Ident": 3, "Nom": "Consultation", "Autorisations": 7, "Droits": droits(50)},
               {"Ident": 0, "Nom": "SansIdent", "Autorisations": 3}]
    # (ident, profile, group, user); the third names user 9 that does not exist.
    affectations = [(1, 1, 2, 2), (2, 2, 3, 3), (3, 1, 2, 9)]
    for vp in (1, 2, 3, 4, 5):
        for vu in (1, 2, 7, 9, 10):
            # After version-5 profiles a version-9 list holds version-10 records (below).
            if (vu == 10) != (vp == 5 and vu in (9, 10)) and vu in (9, 10):
                continue
            vg = {1: 1, 2: 2, 7: 7, 9: 8, 10: 10}[vu]
            v["ancien_p%d_u%d" % (vp, vu)] = fichier_ancien(vp, profils, vu, utilisateurs, vg, groupes, affectations)
    # Profiles 5 + users 9 and groups 9: read as version-10 records.
    v["ancien_p5_u9_en_10"] = fichier_ancien(5, profils, 9, utilisateurs, 9, [
        {"Ident": 1, "Nom": "Administration", "Autorisations": 0, "Droits": droits(1)},
        {"Ident": 2, "Nom": "Restreinte", "Autorisations": 2, "Droits": droits(50)}], affectations[:2],
        vu_records=10, vg_records=10)
    # Version-8 groups with ModifRestreinte (becomes Modif); version 10 keeps it.
    v["ancien_groupes_8"] = fichier_ancien(4, profils, 7, utilisateurs, 8,
                                           [{"Ident": 1, "Nom": "Restreinte", "Autorisations": 2}], [])
    v["ancien_groupes_10"] = fichier_ancien(5, profils, 10, utilisateurs, 10,
                                            [{"Ident": 1, "Nom": "Restreinte", "Autorisations": 2}], [])
    # Passwords of the older 16-byte form in each version that holds it: 12 characters kept whole,
    # the case kept for "ENT" and "SSO" in the clear-login versions, no password read as empty.
    mots_de_passe = [utilisateur_ancien(1, "Entreprise", "ENT", "MiXte12Chars"),
                     utilisateur_ancien(2, "", "SSO", "sso-Pass"),
                     utilisateur_ancien(3, "Invité", "INV", ""),
                     utilisateur_ancien(4, "Douze", "DZ", "abcdefghijk9")]
    for vu in (1, 2, 7, 9):
        v["ancien_mdp_u%d" % vu] = fichier_ancien(4, profils[:1], vu, mots_de_passe, 7, [], [])
    # Records the tables refuse: the clear logins "ab" and "AB" (equal once upper-cased) and a group
    # name taken twice; the assignment of the refused user goes with it, the rest is read.
    v["ancien_doublons"] = fichier_ancien(
        4, profils[:1], 2,
        [utilisateur_ancien(1, "", "ab", "un"), utilisateur_ancien(2, "", "AB", "deux"),
         utilisateur_ancien(3, "Martin", "SPR", "trois")], 7,
        [{"Ident": 1, "Nom": "Consultation", "Autorisations": 3},
         {"Ident": 2, "Nom": "Consultation", "Autorisations": 3}],
        [(1, 1, 1, 1), (2, 1, 1, 2), (3, 1, 1, 3)])
    # Errors: a users list ending with 555; an unknown profile version; a huge count; truncations.
    bon = v["ancien_p4_u7"]
    fin_utilisateurs = 12 + 2 * 456 + 4 + 12 + 4 * 112
    v["erreur_marqueur_utilisateurs"] = bon[:fin_utilisateurs] + u32(555) + bon[fin_utilisateurs + 4:]
    v["erreur_version_profils"] = u32(6) + bon[4:]
    v["erreur_nombre_enorme"] = bon[:4] + struct.pack("<i", 0x7FFFFFFF) + bon[8:]
    v["erreur_nombre_negatif"] = bon[:4] + struct.pack("<i", -1) + bon[8:]
    v["erreur_tronque"] = bon[:-3]
    v["erreur_vide"] = b""
    # Current files.
    tables = [
        (1, [{"Ident": 1, "Email": "ecole@exemple.fr", "MotDePasse": "CléMaj", "Guid": "G-1", "Etat": 2,
              "Details": ""}]),
        (2, [{"Ident": 2, "Nom": "Lycée", "PortTcpEcoute": "4500", "BaseAssociee": "p.krv", "PosteHote": "",
              "AdresseHote": 0x0A000001, "Iconifier": 1, "DemarrerEnService": 0}]),
        (3, [{"Ident": 1, "GenreUtilisateur": 0, "Civilite": "", "Nom": "Superviseur", "Prenom": "", "Login": "SPR",
              "MotDePasse": "", "MDPModifiable": 1, "AdminPotentiel": 1, "Email": "", "NumTelephoneFixe": "",
              "NumTelephonePortable": "", "IdentifiantLDAP": "", "IdentifiantCAS": "", "IdentTessaly": 0},
             {"Ident": 3, "GenreUtilisateur": 4, "Civilite": "M.", "Nom": "Émile", "Prenom": "Zola", "Login": "EZ",
              "MotDePasse": "ABC", "MDPModifiable": 0, "AdminPotentiel": 1, "Email": "e@z.fr",
              "NumTelephoneFixe": "01", "NumTelephonePortable": "06", "IdentifiantLDAP": "uid=ez",
              "IdentifiantCAS": "ez", "IdentTessaly": 1}]),
        (1, [{"Ident": 1, "Nom": "Administration", "Autorisations": 0, "Droits": droits(1, 54),
              "DeconnexionAuto": 1, "DelaiDeconnexion": 600, "IdentTessaly": 0, "DroitsKRV": b""}]),
        (1, [{"Ident": 1, "IdentProfilServeur": 2, "IdentUtilisateur": 3, "IdentGroupeUtilisateurs": 1}]),
    ]
    v["courant"] = fichier_courant(tables)
    v["courant_produit_minuscules"] = fichier_courant(tables, produit="orbalis")
    v["courant_autre_produit"] = fichier_courant(tables, produit="NOVARQ")
    v["courant_version_ulterieure"] = fichier_courant(tables, version=(3, 0, 3, 0))
    # A user whose surname and first name are those of user 3 but for case, under another login.
    noms_en_double = [t for t in tables]
    noms_en_double[2] = (4, tables[2][1] + [dict(tables[2][1][1], Ident=4, Nom="ÉMILE", Prenom="zola", Login="EZ2",
                                                 IdentifiantCAS="")])
    v["courant_noms_en_double"] = fichier_courant(noms_en_double)
    # The older layouts of users and groups, with a modification group whose rights are upgraded.
    anciennes = [t for t in tables]
    anciennes[3] = (2, tables[3][1] + [{"Ident": 2, "Nom": "Modification", "Autorisations": 1, "Droits": droits(29),
                                        "DeconnexionAuto": 0, "DelaiDeconnexion": 900, "IdentTessaly": 1,
                                        "DroitsKRV": b""}])
    v["courant_3_0_0"] = fichier_courant(anciennes, version=(3, 0, 0, 0))
    v["courant_3_0_1_5"] = fichier_courant(anciennes, version=(3, 0, 1, 5))
    return v


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "lire":
        try:
            with open(sys.argv[2], "rb") as f:
                contenu = lire_fichier_courant(f.read())
        except (ValueError, UnicodeDecodeError, struct.error) as e:
            print(e, file=sys.stderr)
            sys.exit(1)
        print(json.dumps(contenu, ensure_ascii=False, sort_keys=True))
        return
    for nom, o in sorted(vecteurs().items()):
        print(nom, o.hex())


if __name__ == "__main__":
    main()
