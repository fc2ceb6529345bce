#!/usr/bin/env python3
"""A peer of the controller, written apart from the controller's own code: it finds the controller
over UDP, connects over TCP, announces its host, identifies, authenticates, logs in, and sends and
reads network orders on the encrypted channel.

Everything here comes from the wire layouts: the 6-byte outer header (version 1, format, body
length), the zlib body holding the 15-byte inner order record, the envelope (IV, MD5 of the
plaintext, envelope size, plaintext size, AES-128-CBC with PKCS #7 padding, key = MD5 of the key
text's UTF-8 bytes), the handshake messages and the credentials texts.

The test drives it through stdin, one command a line, and reads one answer line per command on
stdout. Several named connections can be open at once. Numbers are decimal unless said otherwise.

Commands:
  presence PORT [code=TEXTE] [genre=N] [adresse=IP] [delai=S]
      UDP presence request -> PRESENCE <ip> <port> | AUCUNE
  connecter NOM PORT [delai=S] [source=IP]
      -> IDENT <n> | ERR text   (waits for the connection number; source: the local address)
  tcp NOM PORT                          -> OK | ERR text          (connects only)
  hote NOM [genre=3] [produit=0] [host=TEXTE] [appli=TEXTE]
      host announce (306 bytes), waits for the server's -> HOTE <port tcp> <profil> | AUCUNE | FERME
  identifier NOM LOGIN MOTDEPASSE [genre=client|serveur] [mode=0] [masque=HEX32]
      -> IDENTIFIE <genre utilisateur> <ident utilisateur> | REFUSE <code> | AUCUNE | FERME
  authentifier NOM [faux=1]             -> AUTHENTIFIE | REFUSE <code> | ERR text | AUCUNE | FERME
      faux=1 sends a wrong challenge; on success every later frame is encrypted both ways
  login NOM PROFIL STATUT               -> LOGIN <statut> <code> | AUCUNE | FERME
  annuler NOM                           cancels the login -> OK; the channel goes back to clear
  ordre NOM CLASSE VALEURA VALEURB HEX [ident=N] [clair=1]
      a network order (HEX: its serialised bytes, '-' none) naming origin N (default: its own
      connection), encrypted once authenticated unless clair=1 -> OK
  inonder PORT N [source=IP] [delai=S]  N connections with forged handshakes -> INONDE <made> <closed>
  reponse NOM [delai=S]                 the next answer to a network order, other frames dropped
      -> REPONSE <classe> <hex or -> | AUCUNE | FERME
  envoyer NOM CODE IDENT GENRE HEX [clair=1] [jusqua=N]
      any order (CODE hexadecimal); encrypted once authenticated unless clair=1 -> OK <bytes sent>
  brut NOM HEX                          raw bytes -> OK <n>
  lire NOM [delai=S]                    -> TRAME <format> <code hex> <ident> <genre> <hex or -> | AUCUNE | FERME
  attendre NOM CODE [delai=S]           reads until an order of that code (hexadecimal), others dropped
      -> TRAME ... | AUCUNE | FERME
  fermeture NOM [delai=S]               waits until the server closes -> FERME | OUVERT
  fermer NOM                            -> OK
  fin                                   -> OK, and the client exits

Run with --presence PORT, or with --login PORT LOGIN PASSWORD, it does one exchange and prints its
answer (used to check the program itself from a shell).
"""

import hashlib
import os
import socket
import struct
import sys
import time
import zlib

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

# The marks of the credentials texts, as every peer of the controller uses them.
MARQUE = "\u0001"
SEPARATEUR_1 = "\u001f"
SEPARATEUR_2 = "\u001e"

LOGIN_INVITE = "INV"

TAILLE_MAX = 0xC800000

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
CM_REPONDRE_IDENT_CONNEXION = 0x110002

GE_TOUS_CONNECTES = 0
GE_UNIQUE = 2
GE_DIFFUSION = 5

GP_CLIENT = 3


# --- envelope ---------------------------------------------------------------------------------


def cle_de(texte):
    return hashlib.md5(texte.encode("utf-8")).digest()


def sceller(texte_cle, clair):
    iv = os.urandom(16)
    remplisseur = padding.PKCS7(128).padder()
    rempli = remplisseur.update(clair) + remplisseur.finalize()
    chiffreur = Cipher(algorithms.AES(cle_de(texte_cle)), modes.CBC(iv)).encryptor()
    chiffre = chiffreur.update(rempli) + chiffreur.finalize()
    return iv + hashlib.md5(clair).digest() + struct.pack("<II", 40 + len(chiffre), len(clair)) + chiffre


def ouvrir(texte_cle, enveloppe):
    """The plaintext of an envelope; ValueError on any mismatch."""
    if len(enveloppe) < 40:
        raise ValueError("enveloppe courte")
    iv, empreinte = enveloppe[0:16], enveloppe[16:32]
    taille_e, taille_p = struct.unpack_from("<II", enveloppe, 32)
    if taille_e != len(enveloppe) or (taille_p | 15) + 1 + 40 != taille_e:
        raise ValueError("tailles de l'enveloppe")
    dechiffreur = Cipher(algorithms.AES(cle_de(texte_cle)), modes.CBC(iv)).decryptor()
    rempli = dechiffreur.update(enveloppe[40:]) + dechiffreur.finalize()
    retireur = padding.PKCS7(128).unpadder()
    clair = retireur.update(rempli) + retireur.finalize()
    if len(clair) != taille_p or hashlib.md5(clair).digest() != empreinte:
        raise ValueError("empreinte")
    return clair


def texte_forme_1(login, login_etendu):
    return MARQUE + login + SEPARATEUR_1 + login_etendu + MARQUE


def texte_forme_2(login, mot_de_passe, login_etendu, mot_de_passe_etendu):
    return (MARQUE + login + SEPARATEUR_2 + mot_de_passe + SEPARATEUR_1 + login_etendu + SEPARATEUR_2
            + mot_de_passe_etendu + MARQUE)


# --- short strings ----------------------------------------------------------------------------


def chaine_courte_ansi(texte, capacite):
    octets = texte.encode("latin-1")[:capacite]
    return bytes([len(octets)]) + octets + bytes(capacite - len(octets))


def chaine_courte_utf16(texte, capacite):
    unites = texte.encode("utf-16-le")[: 2 * capacite]
    return struct.pack("<H", len(unites) // 2) + unites + bytes(2 * capacite - len(unites))


def lire_chaine_courte_utf16(octets, capacite):
    nombre = struct.unpack_from("<H", octets, 0)[0]
    if nombre > capacite:
        raise ValueError("chaîne courte de %d caractères pour %d" % (nombre, capacite))
    return octets[2 : 2 + 2 * nombre].decode("utf-16-le")


# --- frames -----------------------------------------------------------------------------------


def trame_claire(code, ident, genre, donnees):
    interne = struct.pack("<BBIiBI", 1, 0, code, ident, genre, len(donnees)) + donnees
    corps = zlib.compress(interne)
    return struct.pack("<BBi", 1, 1, len(corps)) + corps


def trame(code, ident, genre, donnees, texte_cle=None):
    claire = trame_claire(code, ident, genre, donnees)
    if texte_cle is None:
        return claire
    enveloppe = sceller(texte_cle, claire)
    return struct.pack("<BBi", 1, 2, len(enveloppe)) + enveloppe


def decoder_corps_clair(corps):
    interne = zlib.decompress(corps)
    if len(interne) < 15:
        raise ValueError("enregistrement interne court")
    _version, _zero, code, ident, genre, taille = struct.unpack_from("<BBIiBI", interne, 0)
    if 15 + taille != len(interne):
        raise ValueError("taille des données %d pour %d octets" % (taille, len(interne) - 15))
    return code, ident, genre, interne[15:]


def decoder_trame(format_, corps, texte_cle):
    """(code, ident, genre, data) of a whole frame's body."""
    if format_ == 2:
        if texte_cle is None:
            raise ValueError("trame chiffrée sans clé de session")
        claire = ouvrir(texte_cle, corps)
        version, format_interne, longueur = struct.unpack_from("<BBi", claire, 0)
        if version != 1 or format_interne not in (0, 1) or longueur != len(claire) - 6:
            raise ValueError("trame claire interne invalide")
        corps = claire[6:]
    elif format_ not in (0, 1):
        raise ValueError("format %d" % format_)
    return decoder_corps_clair(corps)


def hexa(octets):
    return octets.hex() if octets else "-"


# --- one TCP connection -----------------------------------------------------------------------


class Connexion:
    def __init__(self, sock):
        self.sock = sock
        self.recu = bytearray()
        self.retenu = b""
        self.ferme = False
        self.ident = 0
        self.cle_session = None
        self.genre_pair = GP_CLIENT
        self.identifiants = None  # (login, password, extended login, extended password)
        self.masque = None
        self.challenge = None

    def recevoir(self, echeance):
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
        if len(self.recu) < 6:
            return None
        version, format_, longueur = struct.unpack_from("<BBi", self.recu, 0)
        if version != 1 or longueur < 0 or longueur > TAILLE_MAX:
            raise ValueError("en-tête invalide %s" % bytes(self.recu[:6]).hex())
        if len(self.recu) < 6 + longueur:
            return None
        corps = bytes(self.recu[6 : 6 + longueur])
        del self.recu[: 6 + longueur]
        return format_, corps

    def lire(self, delai):
        """(format, code, ident, genre, data), 'AUCUNE' or 'FERME'."""
        echeance = time.monotonic() + delai
        while True:
            complete = self.trame_complete()
            if complete is not None:
                format_, corps = complete
                return (format_,) + decoder_trame(format_, corps, self.cle_session)
            if not self.recevoir(echeance):
                return "FERME" if self.ferme else "AUCUNE"

    def attendre(self, code, delai):
        echeance = time.monotonic() + delai
        while True:
            resultat = self.lire(max(0.0, echeance - time.monotonic()))
            if isinstance(resultat, str) or resultat[1] == code:
                return resultat

    def envoyer(self, code, donnees, clair=False, ident=None, genre=GE_UNIQUE, jusqua=None):
        cle = None if clair else self.cle_session
        octets = trame(code, self.ident if ident is None else ident, genre, donnees, cle)
        if jusqua is not None:
            octets, self.retenu = octets[:jusqua], octets[jusqua:]
        self.sock.sendall(octets)
        return len(octets)


def ligne_trame(resultat):
    if isinstance(resultat, str):
        return resultat
    format_, code, ident, genre, donnees = resultat
    return "TRAME %d %x %d %d %s" % (format_, code, ident, genre, hexa(donnees))


# --- the exchanges ----------------------------------------------------------------------------


def demander_presence(port, code="", genre=GP_CLIENT, adresse="127.0.0.1", delai=5.0):
    donnees = bytes([genre]) + chaine_courte_ansi(code, 10)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        sock.bind(("0.0.0.0", 0))
        sock.sendto(trame(CM_DEMANDER_PRESENCE, 0, GE_DIFFUSION, donnees), (adresse, port))
        echeance = time.monotonic() + delai
        while True:
            reste = echeance - time.monotonic()
            if reste <= 0:
                return "AUCUNE"
            sock.settimeout(reste)
            try:
                datagramme, expediteur = sock.recvfrom(65536)
            except socket.timeout:
                return "AUCUNE"
            if len(datagramme) < 6:
                continue
            version, format_, longueur = struct.unpack_from("<BBi", datagramme, 0)
            if version != 1 or format_ not in (0, 1) or longueur != len(datagramme) - 6:
                continue
            try:
                code_recu, _ident, _genre, _donnees = decoder_corps_clair(datagramme[6:])
            except (ValueError, zlib.error):
                continue
            if code_recu == CM_SIGNALER_PRESENCE:
                return "PRESENCE %s %d" % expediteur
            # The server asks a new station for its host: nothing to answer for a presence.
    finally:
        sock.close()


def connecter(port, delai, source=None):
    sock = socket.create_connection(("127.0.0.1", port), timeout=delai,
                                    source_address=(source, 0) if source else None)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return Connexion(sock)


def attendre_ident(cnx, delai):
    resultat = cnx.attendre(CM_REPONDRE_IDENT_CONNEXION, delai)
    if isinstance(resultat, str):
        return resultat
    donnees = resultat[4]
    if len(donnees) != 16:
        return "ERR ident de %d octets" % len(donnees)
    numero, ident, numero_bis, ident_bis = struct.unpack("<iiii", donnees)
    if numero != numero_bis or ident != ident_bis:
        return "ERR ident incohérent %s" % donnees.hex()
    cnx.ident = ident
    return "IDENT %d" % ident


def annonce_hote(genre, produit, host, appli):
    version = chaine_courte_ansi(appli, 255) + struct.pack("<IIII", 1, 0, 0, 0)
    return bytes([genre, produit]) + chaine_courte_ansi(host, 31) + version


def echanger_hote(cnx, genre, produit, host, appli, delai):
    cnx.genre_pair = genre
    cnx.envoyer(CM_ENVOYER_HOST, annonce_hote(genre, produit, host, appli))
    resultat = cnx.attendre(CM_ENVOYER_HOST, delai)
    if isinstance(resultat, str):
        return resultat
    donnees = resultat[4]
    if len(donnees) != 402:
        return "ERR hôte de %d octets" % len(donnees)
    port = struct.unpack_from("<H", donnees, 83)[0]
    profil = struct.unpack_from("<I", donnees, 357)[0]
    return "HOTE %d %d" % (port, profil)


def masque_aleatoire():
    """16 mask bytes whose positions (mod 32) are all different, so that the scattered challenge
    keeps every byte."""
    positions = list(range(32))
    for i in range(31, 0, -1):
        j = int.from_bytes(os.urandom(1), "little") % (i + 1)
        positions[i], positions[j] = positions[j], positions[i]
    return bytes(p + 32 * (int.from_bytes(os.urandom(1), "little") % 8) for p in positions[:16])


def disperser(secret, masque):
    bloc = bytearray(os.urandom(32))
    for i in range(16):
        bloc[masque[i] % 32] = secret[i]
    return bytes(bloc)


def rassembler(bloc, masque):
    return bytes(bloc[masque[i] % 32] for i in range(16))


def identifier(cnx, login, mot_de_passe, forme, mode, masque, delai):
    if forme == "serveur":
        # Servers, HTTP servers and relays identify with the guest login and their user's account.
        texte = texte_forme_1(LOGIN_INVITE, login)
        cnx.identifiants = (LOGIN_INVITE, "", login, mot_de_passe)
    else:
        texte = texte_forme_1(login, "")
        cnx.identifiants = (login, mot_de_passe, "", "")
    cnx.masque = masque if masque is not None else masque_aleatoire()
    cnx.challenge = None
    cnx.envoyer(CM_DEMANDER_IDENTIFICATION, bytes([mode]) + sceller(texte, cnx.masque))
    resultat = cnx.attendre(CM_REPONDRE_IDENTIFICATION, delai)
    if isinstance(resultat, str):
        return resultat
    donnees = resultat[4]
    if len(donnees) != 154:
        return "ERR identification de %d octets" % len(donnees)
    genre_utilisateur = donnees[0]
    ident_utilisateur = struct.unpack_from("<I", donnees, 4)[0]
    code = donnees[80]
    if code != 0:
        return "REFUSE %d" % code
    enveloppe = donnees[82:154]
    try:
        challenge = ouvrir(texte_forme_2(*cnx.identifiants), enveloppe)
    except ValueError as e:
        return "ERR challenge illisible (%s)" % e
    if len(challenge) != 16:
        return "ERR challenge de %d octets" % len(challenge)
    cnx.challenge = challenge
    return "IDENTIFIE %d %d" % (genre_utilisateur, ident_utilisateur)


def authentifier(cnx, faux, delai):
    if cnx.identifiants is None or cnx.masque is None:
        return "ERR pas identifié"
    challenge = cnx.challenge if cnx.challenge is not None else bytes(16)
    if faux:
        challenge = bytes(b ^ 0x5A for b in challenge)
    contre_challenge = os.urandom(16)
    clair = disperser(challenge, cnx.masque) + contre_challenge
    texte = texte_forme_2(*cnx.identifiants)
    cnx.envoyer(CM_DEMANDER_AUTHENTIFICATION, sceller(texte, clair))
    resultat = cnx.attendre(CM_REPONDRE_AUTHENTIFICATION, delai)
    if isinstance(resultat, str):
        return resultat
    donnees = resultat[4]
    if len(donnees) < 340:
        return "ERR authentification de %d octets" % len(donnees)
    if donnees[0] != 0:
        return "REFUSE %d" % donnees[0]
    # The server proves it knows the passwords: it read the counter-challenge.
    if rassembler(donnees[12:44], cnx.masque) != contre_challenge:
        return "ERR contre-challenge faux"
    taille_e = struct.unpack_from("<I", donnees, 168)[0]
    if taille_e != 168:
        return "ERR enveloppe de clé de %d octets" % taille_e
    try:
        cle = lire_chaine_courte_utf16(ouvrir(texte, donnees[172:340]), 60)
    except ValueError as e:
        return "ERR clé de session illisible (%s)" % e
    if not cle:
        return "ERR clé de session vide"
    cnx.cle_session = cle
    return "AUTHENTIFIE"


def demander_login(cnx, profil, statut, delai):
    cnx.envoyer(CM_DEMANDER_LOGIN, struct.pack("<IB3x", profil, statut))
    resultat = cnx.attendre(CM_REPONDRE_LOGIN, delai)
    if isinstance(resultat, str):
        return resultat
    donnees = resultat[4]
    if len(donnees) != 2:
        return "ERR login de %d octets" % len(donnees)
    return "LOGIN %d %d" % (donnees[0], donnees[1])


def charge_ordre_reseau(ident, classe, valeur_a, valeur_b, serialise):
    return (struct.pack("<BBiB", 1, 0, ident, GE_UNIQUE) + chaine_courte_utf16(classe, 128)
            + struct.pack("<III", valeur_a, valeur_b, len(serialise)) + serialise)


def inonder(port, nombre, source, delai):
    """NOMBRE connections that each announce a client host and send a forged identification and
    authentication, without waiting; then reads until every one is closed or idle. Answers
    INONDE <connections made> <connections refused or closed by the server>."""
    faites, fermees, connexions = 0, 0, []
    for _ in range(nombre):
        try:
            cnx = connecter(port, delai, source)
        except OSError:
            fermees += 1
            continue
        faites += 1
        connexions.append(cnx)
        try:
            cnx.envoyer(CM_ENVOYER_HOST, annonce_hote(GP_CLIENT, 0, "inondation", ""), ident=0)
            cnx.envoyer(CM_DEMANDER_IDENTIFICATION, bytes([0]) + sceller("faux", os.urandom(16)), ident=0)
            cnx.envoyer(CM_DEMANDER_AUTHENTIFICATION, sceller("faux", os.urandom(48)), ident=0)
        except OSError:
            pass
    echeance = time.monotonic() + delai
    for cnx in connexions:
        while not cnx.ferme and cnx.recevoir(min(echeance, time.monotonic() + 0.5)):
            cnx.recu.clear()
        if cnx.ferme:
            fermees += 1
        cnx.sock.close()
    return "INONDE %d %d" % (faites, fermees)


def lire_reponse(cnx, delai):
    resultat = cnx.attendre(CM_REPONDRE_ORDRE_RESEAU, delai)
    if isinstance(resultat, str):
        return resultat
    donnees = resultat[4]
    if len(donnees) < 262:
        return "ERR réponse de %d octets" % len(donnees)
    classe = lire_chaine_courte_utf16(donnees[0:258], 128)
    taille = struct.unpack_from("<I", donnees, 258)[0]
    if 262 + taille != len(donnees):
        return "ERR réponse : %d octets annoncés pour %d" % (taille, len(donnees) - 262)
    return "REPONSE %s %s" % (classe, hexa(donnees[262:]))


# --- the command loop -------------------------------------------------------------------------


def options(mots):
    resultat = {}
    positionnels = []
    for mot in mots:
        if "=" in mot:
            nom, valeur = mot.split("=", 1)
            resultat[nom] = valeur
        else:
            positionnels.append(mot)
    return positionnels, resultat


def donnees_hexa(texte):
    return b"" if texte == "-" else bytes.fromhex(texte)


def executer(connexions, mots):
    commande, (args, opts) = mots[0], options(mots[1:])
    delai = float(opts.get("delai", "10"))
    if commande == "presence":
        return demander_presence(int(args[0]), opts.get("code", ""), int(opts.get("genre", GP_CLIENT)),
                                 opts.get("adresse", "127.0.0.1"), float(opts.get("delai", "5")))
    if commande in ("connecter", "tcp"):
        cnx = connecter(int(args[1]), delai, opts.get("source"))
        connexions[args[0]] = cnx
        return attendre_ident(cnx, delai) if commande == "connecter" else "OK"
    if commande == "fin":
        return "OK"
    if commande == "inonder":
        return inonder(int(args[0]), int(args[1]), opts.get("source"), delai)
    cnx = connexions[args[0]]
    if commande == "hote":
        return echanger_hote(cnx, int(opts.get("genre", GP_CLIENT)), int(opts.get("produit", "0")),
                             opts.get("host", "poste-essai"), opts.get("appli", ""), delai)
    if commande == "identifier":
        masque = bytes.fromhex(opts["masque"]) if "masque" in opts else None
        return identifier(cnx, args[1], args[2] if len(args) > 2 else "", opts.get("genre", "client"),
                          int(opts.get("mode", "0")), masque, delai)
    if commande == "authentifier":
        return authentifier(cnx, opts.get("faux") == "1", delai)
    if commande == "login":
        return demander_login(cnx, int(args[1]), int(args[2]), delai)
    if commande == "annuler":
        cnx.envoyer(CM_ANNULER_LOGIN, b"")
        cnx.cle_session = None
        cnx.challenge = None
        return "OK"
    if commande == "ordre":
        ident = int(opts.get("ident", cnx.ident))
        charge = charge_ordre_reseau(ident, args[1], int(args[2]), int(args[3]), donnees_hexa(args[4]))
        cnx.envoyer(CM_ENVOYER_ORDRE_RESEAU, charge, clair=opts.get("clair") == "1", ident=ident)
        return "OK"
    if commande == "reponse":
        return lire_reponse(cnx, delai)
    if commande == "envoyer":
        envoyes = cnx.envoyer(int(args[1], 16), donnees_hexa(args[4]), clair=opts.get("clair") == "1",
                              ident=int(args[2]), genre=int(args[3]),
                              jusqua=int(opts["jusqua"]) if "jusqua" in opts else None)
        return "OK %d" % envoyes
    if commande == "suite":
        cnx.sock.sendall(cnx.retenu)
        n, cnx.retenu = len(cnx.retenu), b""
        return "OK %d" % n
    if commande == "brut":
        octets = donnees_hexa(args[1])
        cnx.sock.sendall(octets)
        return "OK %d" % len(octets)
    if commande == "lire":
        return ligne_trame(cnx.lire(delai))
    if commande == "attendre":
        return ligne_trame(cnx.attendre(int(args[1], 16), delai))
    if commande == "fermeture":
        echeance = time.monotonic() + delai
        while not cnx.ferme:
            if not cnx.recevoir(echeance) and not cnx.ferme:
                return "OUVERT"
            cnx.recu.clear()
        return "FERME"
    if commande == "fermer":
        cnx.sock.close()
        del connexions[args[0]]
        return "OK"
    return "ERR commande inconnue %s" % commande


def boucle():
    sys.stdin.reconfigure(encoding="utf-8")
    sys.stdout.reconfigure(encoding="utf-8")
    connexions = {}
    for ligne in sys.stdin:
        mots = ligne.split()
        if not mots:
            continue
        try:
            reponse = executer(connexions, mots)
        except (OSError, ValueError, KeyError, IndexError, zlib.error, struct.error) as e:
            reponse = "ERR %s: %s" % (type(e).__name__, e)
        print(reponse.replace("\n", " "), flush=True)
        if mots[0] == "fin":
            break
    for cnx in connexions.values():
        cnx.sock.close()


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--presence":
        print(demander_presence(int(sys.argv[2]), delai=10.0))
        return
    if len(sys.argv) >= 5 and sys.argv[1] == "--login":
        port, login, mot_de_passe = int(sys.argv[2]), sys.argv[3], sys.argv[4]
        cnx = connecter(port, 10.0)
        for etape in (lambda: attendre_ident(cnx, 10.0),
                      lambda: echanger_hote(cnx, GP_CLIENT, 0, "poste-essai", "", 10.0),
                      lambda: identifier(cnx, login, mot_de_passe, "client", 0, None, 10.0),
                      lambda: authentifier(cnx, False, 10.0),
                      lambda: demander_login(cnx, 0, 3, 10.0)):
            reponse = etape()
            print(reponse, flush=True)
            if not reponse.split()[0] in ("IDENT", "HOTE", "IDENTIFIE", "AUTHENTIFIE", "LOGIN"):
                sys.exit(1)
        cnx.sock.close()
        return
    boucle()


if __name__ == "__main__":
    main()
