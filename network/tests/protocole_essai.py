"""The network's wire formats as the Python peers and reference generators of the tests write and
read them, built from the layouts alone (never from the controller's code).

    frame: version 1, format (0 or 1 clear, 2 encrypted), body length (32-bit signed little-endian,
        at most TAILLE_MAX), body.
    clear body: the zlib stream (default level) of the inner record: version 1, 0, order code
        (32-bit), connection identifier (32-bit signed), kind byte, data length (32-bit), data.
    encrypted body: the envelope of the whole clear frame.
    envelope: IV (16 random bytes), MD5 of the plaintext, E = 40 + C and P (32-bit little-endian),
        then the C bytes of AES-128-CBC with PKCS #7 padding; the key is the MD5 digest of the key
        text's UTF-8 bytes. AES comes from the cryptography module, or from the openssl command
        when that module is missing.
    credentials texts: MARQUE login SEPARATEUR_1 extended login MARQUE (first form), and
        MARQUE login SEPARATEUR_2 password SEPARATEUR_1 extended login SEPARATEUR_2 extended
        password MARQUE (second form).
    short strings: ANSI (Windows-1252) as a length byte and `capacite` bytes; UTF-16 as a 16-bit
        count of code units and 2 * `capacite` bytes. Unused bytes are zero.
    host records: version (272 bytes) = ANSI name (255) and four 32-bit numbers; host client (306
        bytes) = kind byte, product byte, ANSI host (31), version.
    network order send record: version 1, 0, origin ident (32-bit signed), kind byte, class name
        (UTF-16, 128), A, B, N (32-bit each), N bytes of the serialised order.

Every reader raises ValueError on bytes that do not fit the layout.
"""

import hashlib
import os
import socket
import struct
import subprocess
import sys
import time
import zlib

TAILLE_MAX = 0xC800000
TAILLE_ENTETE = 6
TAILLE_INTERNE = 15

CM_DEMANDER_PRESENCE = 0x1
CM_SIGNALER_PRESENCE = 0x2
CM_DEMANDER_HOST = 0x3
CM_ENVOYER_HOST = 0x6
CM_DEMANDER_LOGIN = 0x40001
CM_ANNULER_LOGIN = 0x40002
CM_REPONDRE_LOGIN = 0x40003
CM_DEMANDER_IDENTIFICATION = 0x40101
CM_REPONDRE_IDENTIFICATION = 0x40102
CM_DEMANDER_AUTHENTIFICATION = 0x40103
CM_REPONDRE_AUTHENTIFICATION = 0x40104
CM_ENVOYER_ORDRE_RESEAU = 0x70003
CM_REPONDRE_ORDRE_RESEAU = 0x70004
CM_DECONNEXION = 0xA0001
CM_DEMANDER_IDENT_CONNEXION = 0x110001
CM_REPONDRE_IDENT_CONNEXION = 0x110002

GE_UNIQUE = 2
GE_DIFFUSION = 5

GP_CLIENT = 3

# The marks of the credentials texts, as every peer of the controller uses them.
MARQUE = "\u0001"
SEPARATEUR_1 = "\u001f"
SEPARATEUR_2 = "\u001e"


# --- hexadecimal on the command lines -----------------------------------------------------------


def octets(texte):
    """The bytes of a hexadecimal text, '-' standing for none."""
    return b"" if texte == "-" else bytes.fromhex(texte)


def hexa(donnees):
    return donnees.hex() if donnees else "-"


# --- envelope -----------------------------------------------------------------------------------

try:
    from cryptography.hazmat.primitives import padding
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

    def aes_chiffrer(cle, iv, clair):
        bourreur = padding.PKCS7(128).padder()
        bourre = bourreur.update(clair) + bourreur.finalize()
        c = Cipher(algorithms.AES(cle), modes.CBC(iv)).encryptor()
        return c.update(bourre) + c.finalize()

    def aes_dechiffrer(cle, iv, chiffre):
        d = Cipher(algorithms.AES(cle), modes.CBC(iv)).decryptor()
        bourre = d.update(chiffre) + d.finalize()
        debourreur = padding.PKCS7(128).unpadder()
        return debourreur.update(bourre) + debourreur.finalize()  # ValueError on a bad padding

except ImportError:

    def _openssl(cle, iv, donnees, dechiffrer):
        args = ["openssl", "enc", "-aes-128-cbc", "-K", cle.hex(), "-iv", iv.hex()]
        if dechiffrer:
            args.append("-d")
        r = subprocess.run(args, input=donnees, capture_output=True)
        if r.returncode != 0:
            raise ValueError("openssl")
        return r.stdout

    def aes_chiffrer(cle, iv, clair):
        return _openssl(cle, iv, clair, False)

    def aes_dechiffrer(cle, iv, chiffre):
        return _openssl(cle, iv, chiffre, True)


def cle_aes(texte_cle):
    """The AES key of a key text (str), or of the given bytes of one."""
    if isinstance(texte_cle, str):
        texte_cle = texte_cle.encode("utf-8")
    return hashlib.md5(texte_cle).digest()


def sceller(texte_cle, clair):
    """The envelope of a plaintext."""
    iv = os.urandom(16)
    chiffre = aes_chiffrer(cle_aes(texte_cle), iv, clair)
    return iv + hashlib.md5(clair).digest() + struct.pack("<II", 40 + len(chiffre), len(clair)) + chiffre


def ouvrir(texte_cle, enveloppe):
    """The plaintext of an envelope; ValueError on any mismatch."""
    if len(enveloppe) < 40:
        raise ValueError("enveloppe courte")
    iv, empreinte = enveloppe[0:16], enveloppe[16:32]
    taille_e, taille_p = struct.unpack_from("<II", enveloppe, 32)
    if taille_e != len(enveloppe) or (taille_p | 15) + 1 + 40 != taille_e:
        raise ValueError("tailles de l'enveloppe")
    clair = aes_dechiffrer(cle_aes(texte_cle), iv, enveloppe[40:])
    if len(clair) != taille_p or hashlib.md5(clair).digest() != empreinte:
        raise ValueError("empreinte")
    return clair


def texte_forme_1(login, login_etendu):
    return MARQUE + login + SEPARATEUR_1 + login_etendu + MARQUE


def texte_forme_2(login, mot_de_passe, login_etendu, mot_de_passe_etendu):
    return (MARQUE + login + SEPARATEUR_2 + mot_de_passe + SEPARATEUR_1 + login_etendu + SEPARATEUR_2
            + mot_de_passe_etendu + MARQUE)


# --- short strings and records -------------------------------------------------------------------


def chaine_ansi(texte, capacite):
    codes = texte.encode("cp1252")[:capacite]
    return bytes([len(codes)]) + codes + bytes(capacite - len(codes))


def chaine_utf16(texte, capacite):
    unites = texte.encode("utf-16-le")[: 2 * capacite]
    return struct.pack("<H", len(unites) // 2) + unites + bytes(2 * capacite - len(unites))


def lire_chaine_utf16(donnees, capacite):
    nombre = struct.unpack_from("<H", donnees, 0)[0]
    if nombre > capacite:
        raise ValueError("chaîne courte de %d caractères pour %d" % (nombre, capacite))
    return donnees[2 : 2 + 2 * nombre].decode("utf-16-le")


def version_application(nom, numeros):
    return chaine_ansi(nom, 255) + struct.pack("<4I", *numeros)


def host_client(genre, produit, host, nom, numeros):
    return bytes([genre, produit]) + chaine_ansi(host, 31) + version_application(nom, numeros)


def envoi_ordre_reseau(ident, genre, classe, valeur_a, valeur_b, serialise):
    return (struct.pack("<BBiB", 1, 0, ident, genre) + chaine_utf16(classe, 128)
            + struct.pack("<III", valeur_a, valeur_b, len(serialise)) + serialise)


# --- frames ---------------------------------------------------------------------------------------


def entete(format_, longueur):
    return struct.pack("<BBi", 1, format_, longueur)


def enregistrement(code, ident, genre, donnees, version=1):
    return struct.pack("<BBIiBI", version, 0, code, ident, genre, len(donnees)) + donnees


def trame_claire(interne):
    corps = zlib.compress(interne)
    return entete(1, len(corps)) + corps


def trame_chiffree(texte_cle, claire):
    enveloppe = sceller(texte_cle, claire)
    return entete(2, len(enveloppe)) + enveloppe


def trame(code, ident, genre, donnees, texte_cle=None):
    """The frame of an order: clear, or encrypted under the key text when there is one."""
    claire = trame_claire(enregistrement(code, ident, genre, donnees))
    return claire if texte_cle is None else trame_chiffree(texte_cle, claire)


def decoder_corps_clair(corps):
    """(code, ident, genre, data) of a clear body whose record holds exactly its data."""
    try:
        interne = zlib.decompress(corps)
    except zlib.error as e:
        raise ValueError("zlib : %s" % e)
    if len(interne) < TAILLE_INTERNE:
        raise ValueError("enregistrement interne court")
    _version, _zero, code, ident, genre, taille = struct.unpack_from("<BBIiBI", interne, 0)
    if TAILLE_INTERNE + taille != len(interne):
        raise ValueError("taille des données %d pour %d octets" % (taille, len(interne) - TAILLE_INTERNE))
    return code, ident, genre, interne[TAILLE_INTERNE:]


def decoder_trame(format_, corps, texte_cle):
    """(code, ident, genre, data) of a whole frame's body."""
    if format_ == 2:
        if texte_cle is None:
            raise ValueError("trame chiffrée sans clé")
        claire = ouvrir(texte_cle, corps)
        if len(claire) < TAILLE_ENTETE:
            raise ValueError("trame claire interne courte")
        version, format_interne, longueur = struct.unpack_from("<BBi", claire, 0)
        if version != 1 or format_interne not in (0, 1) or longueur != len(claire) - TAILLE_ENTETE:
            raise ValueError("trame claire interne invalide")
        corps = claire[TAILLE_ENTETE:]
    elif format_ not in (0, 1):
        raise ValueError("format %d" % format_)
    return decoder_corps_clair(corps)


def lire_datagramme(datagramme):
    """(code, ident, genre, data) of a datagram holding one clear frame."""
    if len(datagramme) < TAILLE_ENTETE:
        raise ValueError("datagramme de %d octets" % len(datagramme))
    version, format_, longueur = struct.unpack_from("<BBi", datagramme, 0)
    if version != 1 or format_ not in (0, 1) or longueur != len(datagramme) - TAILLE_ENTETE:
        raise ValueError("en-tête invalide %s" % datagramme[:TAILLE_ENTETE].hex())
    return decoder_corps_clair(datagramme[TAILLE_ENTETE:])


# --- one TCP connection ---------------------------------------------------------------------------


class Connexion:
    """A TCP connection that gathers what arrives and cuts it into frames."""

    def __init__(self, sock):
        self.sock = sock
        self.recu = bytearray()
        self.retenu = b""
        self.ferme = False

    def recevoir(self, echeance):
        """Reads what arrives before the deadline; False when nothing came."""
        reste = echeance - time.monotonic()
        if reste <= 0 or self.ferme:
            return False
        self.sock.settimeout(reste)
        try:
            morceau = self.sock.recv(65536)
        except socket.timeout:
            return False
        except OSError:
            self.ferme = True
            return False
        if not morceau:
            self.ferme = True
            return False
        self.recu += morceau
        return True

    def trame_complete(self):
        """(format, body) of the first whole frame received, None while it is incomplete."""
        if len(self.recu) < TAILLE_ENTETE:
            return None
        version, format_, longueur = struct.unpack_from("<BBi", self.recu, 0)
        if version != 1 or longueur < 0 or longueur > TAILLE_MAX:
            raise ValueError("en-tête invalide %s" % bytes(self.recu[:TAILLE_ENTETE]).hex())
        if len(self.recu) < TAILLE_ENTETE + longueur:
            return None
        corps = bytes(self.recu[TAILLE_ENTETE : TAILLE_ENTETE + longueur])
        del self.recu[: TAILLE_ENTETE + longueur]
        return format_, corps

    def lire(self, delai, texte_cle):
        """(format, code, ident, genre, data), 'AUCUNE' or 'FERME'."""
        echeance = time.monotonic() + delai
        while True:
            complete = self.trame_complete()
            if complete is not None:
                format_, corps = complete
                return (format_,) + decoder_trame(format_, corps, texte_cle)
            if not self.recevoir(echeance):
                return "FERME" if self.ferme else "AUCUNE"

    def envoyer_octets(self, donnees, jusqua=None):
        """Sends the bytes, or only the first `jusqua` of them and keeps the rest back; the
        number sent."""
        if jusqua is not None:
            donnees, self.retenu = donnees[:jusqua], donnees[jusqua:]
        self.sock.sendall(donnees)
        return len(donnees)

    def envoyer_suite(self):
        """Sends what was kept back; the number sent."""
        donnees, self.retenu = self.retenu, b""
        self.sock.sendall(donnees)
        return len(donnees)

    def envoyer_suite_en_morceaux(self, taille):
        """Sends what was kept back `taille` bytes at a time, each piece pushed out on its own
        (no delay, a pause between pieces); the number sent."""
        donnees, self.retenu = self.retenu, b""
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for debut in range(0, len(donnees), taille):
            self.sock.sendall(donnees[debut : debut + taille])
            time.sleep(0.002)
        return len(donnees)

    def lire_avec_verification_zlib(self, delai, texte_cle):
        """As lire, the line followed by ZLIB when the clear body (opened first when the frame is
        encrypted) is exactly zlib.compress of its record, AUTRE otherwise."""
        echeance = time.monotonic() + delai
        while True:
            complete = self.trame_complete()
            if complete is not None:
                format_, corps = complete
                ligne = ligne_trame((format_,) + decoder_trame(format_, corps, texte_cle))
                claire = corps
                if format_ == 2:
                    claire = ouvrir(texte_cle, corps)[TAILLE_ENTETE:]
                interne = zlib.decompress(claire)
                return ligne + (" ZLIB" if zlib.compress(interne) == claire else " AUTRE")
            if not self.recevoir(echeance):
                return "FERME" if self.ferme else "AUCUNE"

    def rompre(self):
        """Closes with a reset (SO_LINGER 0): what waits unread is dropped, the other side gets RST."""
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()

    def attendre_fermeture(self, delai):
        """Drops what comes until the server closes: 'FERME', or 'OUVERT' after the delay."""
        echeance = time.monotonic() + delai
        while not self.ferme:
            if not self.recevoir(echeance) and not self.ferme:
                return "OUVERT"
            self.recu.clear()
        return "FERME"


def ligne_trame(resultat):
    if isinstance(resultat, str):
        return resultat
    format_, code, ident, genre, donnees = resultat
    return "TRAME %d %x %d %d %s" % (format_, code, ident, genre, hexa(donnees))


# --- the command loop of a peer -------------------------------------------------------------------


def options(mots):
    """The positional words and the NAME=VALUE options of a command line."""
    resultat = {}
    positionnels = []
    for mot in mots:
        if "=" in mot:
            nom, valeur = mot.split("=", 1)
            resultat[nom] = valeur
        else:
            positionnels.append(mot)
    return positionnels, resultat


def servir(executer):
    """Runs one command a line from stdin through executer(connexions, command, arguments, options)
    and prints its one-line answer, until 'fin'. Every failure is an answer, never a dead peer."""
    sys.stdin.reconfigure(encoding="utf-8")
    sys.stdout.reconfigure(encoding="utf-8")
    connexions = {}
    for ligne in sys.stdin:
        mots = ligne.split()
        if not mots:
            continue
        arguments, opts = options(mots[1:])
        try:
            reponse = executer(connexions, mots[0], arguments, opts)
        except Exception as e:
            reponse = "ERR %s: %s" % (type(e).__name__, e)
        print(reponse.replace("\n", " "), flush=True)
        if mots[0] == "fin":
            break
    for connexion in connexions.values():
        connexion.sock.close()
