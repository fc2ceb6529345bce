#!/usr/bin/env python3
"""A peer of the controller, written apart from the controller's own code: it finds the controller
over UDP, connects over TCP, announces its host, identifies, authenticates, logs in, and sends and
reads network orders on the encrypted channel: service calls and their answers among them. As a
relay, it also carries other peers over its own connection.

Everything here comes from the wire layouts: the frames, the envelope, the short strings and the
credentials texts from protocole_essai.py, the handshake messages, the service-call order and the
binary form of its answers here.

The test drives it through stdin, one command a line, and reads one answer line per command on
stdout. Several named connections can be open at once. Numbers are decimal unless said otherwise.

Commands:
  presence PORT [code=TEXTE] [genre=N] [adresse=IP] [delai=S]
      UDP presence request -> PRESENCE <ip> <port> | AUCUNE
  connecter NOM PORT [delai=S] [source=IP]
      -> IDENT <n> | ERR text   (waits for the connection number; source: the local address)
  tcp NOM PORT                          -> OK | ERR text          (connects only)
  hote NOM [genre=3] [produit=0] [host=TEXTE] [appli=TEXTE] [complet=1]
      host announce (306 bytes), waits for the server's -> HOTE <port tcp> <profil> | AUCUNE | FERME
      complet=1 adds the server record's file name, application name and version:
      -> HOTE <port tcp> <profil> <file name or -> <application or -> <n1>.<n2>.<n3>.<n4>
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
  requete LISTE SERVICE METHODE [PARAMETRE ...] [annexe=TEXTE]
      the bytes of a service-call order (below) -> REQUETE <hex>
  appeler NOM LISTE SERVICE METHODE [PARAMETRE ...] [annexe=TEXTE] [remplissage=N] [ident=N] [clair=1]
      sends that service call as a network order to interlocutor 8 -> OK (remplissage: N zero bytes
      after the annex text)
  decoder HEX                           the same reading of a serialised answer
  base_publiee NOM [delai=S]            asks the published-base service on interlocutor 8's default
      list the identifier of the user base's service list -> LISTE <guid> | EXCEPTION ... | ERR text
  proxies NOM LISTE MASQUE [delai=S]    fetches the proxies of that list for the client mask
      (RecupererProxies) -> PROXIES <service guid>=<name>:<method>,<method>... ... | EXCEPTION ...
      (each proxy's methods in table order: the method's number is its position)
  resultat NOM [delai=S]                reads the answer to a service call
      -> RESULTAT <hex of the results or -> | EXCEPTION <class> <message> | ERR text | AUCUNE | FERME
  porter RELAIS NOM [numero=N] [adresse=IP] [delai=S]
      the relay RELAIS asks a connection number for a peer it carries (at address IP when given:
      the 20-byte request); NOM is then that peer,
      its frames going through the relay's connection under its own number -> IDENT <n> | ...
  envoyer NOM CODE IDENT GENRE HEX [clair=1] [jusqua=N]
      any order (CODE hexadecimal); encrypted once authenticated unless clair=1 -> OK <bytes sent>
  brut NOM HEX                          raw bytes -> OK <n>
  lire NOM [delai=S]                    -> TRAME <format> <code hex> <ident> <genre> <hex or -> | AUCUNE | FERME
  attendre NOM CODE [delai=S]           reads until an order of that code (hexadecimal), others dropped
      -> TRAME ... | AUCUNE | FERME
  fichier_profils NOM [delai=S]         fetches the user-base file as the server sends it to a peer
      (TCommandeFichierProfils) -> FICHIER <name> <hex of the bytes> | EXCEPTION ... | ERR text
  repondre NOM [delai=S]                reads until the server sends an order (other frames dropped)
      and answers it as a peer that runs nothing: its class name alone, when the order waits for
      an answer -> REPONDU <class> | SANS_REPONSE <class> | AUCUNE | FERME
  fermeture NOM [delai=S]               waits until the server closes -> FERME | OUVERT
  finir NOM                             ends the sending side (the peer still reads) -> OK
  rompre NOM                            closes at once, the connection reset -> OK
  fermer NOM                            -> OK
  fin                                   -> OK, and the client exits

Service calls: LISTE (the proxy list's network identifier) and SERVICE are GUID texts, METHODE the
method's number in the proxy's table (the three methods every interface starts with count). The
parameters are the values the method sends, in declaration order: c:N a 32-bit unsigned number
(an article's identifier too), s:TEXTE a string (percent-encoded, so that it holds no blank), x:HEX
raw bytes (a record of bytes, as the credential carriers).

A peer learns where the services are as the published-base service and the proxy-management
service say: the first (on the null list, that is interlocutor 8's default list) gives the network
identifier of the user base's list; the second, called on that list, gives its proxies in complete
form: for each, its service GUID, its name and its method table, each method with its parameter
descriptions and their serialisers.

Run with --presence PORT, or with --login PORT LOGIN PASSWORD, it does one exchange and prints its
answers (used to check the program itself from a shell); the exit status is 1 unless the presence
was answered or the login accepted.
"""

import collections
import os
import socket
import struct
import sys
import time
import urllib.parse
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from protocole_essai import (  # noqa: E402
    CM_ANNULER_LOGIN, CM_DEMANDER_AUTHENTIFICATION, CM_DEMANDER_IDENT_CONNEXION, CM_DEMANDER_IDENTIFICATION,
    CM_DEMANDER_LOGIN,
    CM_DEMANDER_PRESENCE, CM_ENVOYER_HOST, CM_ENVOYER_ORDRE_RESEAU, CM_REPONDRE_AUTHENTIFICATION,
    CM_REPONDRE_IDENT_CONNEXION, CM_REPONDRE_IDENTIFICATION, CM_REPONDRE_LOGIN, CM_REPONDRE_ORDRE_RESEAU,
    CM_SIGNALER_PRESENCE, GE_DIFFUSION, GE_UNIQUE, GP_CLIENT, chaine_ansi, envoi_ordre_reseau, hexa,
    chaine_utf16, host_client, ligne_trame, lire_chaine_utf16, lire_datagramme, octets, ouvrir, sceller, servir,
    texte_forme_1, texte_forme_2, trame)
from protocole_essai import Connexion as ConnexionTrames  # noqa: E402

LOGIN_INVITE = "INV"


# --- one TCP connection -----------------------------------------------------------------------


class Connexion(ConnexionTrames):
    """A connection with the state of the handshake: frames go encrypted under the session key
    once authenticated."""

    def __init__(self, sock):
        super().__init__(sock)
        self.ident = 0
        self.cle_session = None
        self.genre_pair = GP_CLIENT
        self.identifiants = None  # (login, password, extended login, extended password)
        self.masque = None
        self.challenge = None
        # The frames that arrived for the peers this connection carries (by their number), and
        # for itself while a carried peer was reading.
        self.portes = set()
        self.en_attente = collections.defaultdict(collections.deque)

    def lire_pour(self, ident_porte, delai):
        """The next frame for a carried peer (its number), or for this connection (None)."""
        file = self.en_attente[ident_porte]
        if file:
            return file.popleft()
        echeance = time.monotonic() + delai
        while True:
            resultat = ConnexionTrames.lire(self, max(0.0, echeance - time.monotonic()), self.cle_session)
            if isinstance(resultat, str):
                return resultat
            destinataire = resultat[2] if resultat[2] in self.portes else None
            if destinataire == ident_porte:
                return resultat
            self.en_attente[destinataire].append(resultat)

    def lire(self, delai):
        return self.lire_pour(None, delai)

    def attendre(self, code, delai):
        echeance = time.monotonic() + delai
        while True:
            resultat = self.lire(max(0.0, echeance - time.monotonic()))
            if isinstance(resultat, str) or resultat[1] == code:
                return resultat

    def envoyer(self, code, donnees, clair=False, ident=None, genre=GE_UNIQUE, jusqua=None):
        cle = None if clair else self.cle_session
        origine = self.ident if ident is None else ident
        return self.envoyer_octets(trame(code, origine, genre, donnees, cle), jusqua)


class ConnexionPortee(Connexion):
    """A peer carried by a relay: its frames travel on the relay's connection, encrypted as that
    connection's are, and name the peer's own number; the handshake state is the peer's own."""

    def __init__(self, relais, ident):
        super().__init__(relais.sock)
        self.relais = relais
        self.ident = ident
        relais.portes.add(ident)

    def lire(self, delai):
        return self.relais.lire_pour(self.ident, delai)

    def envoyer(self, code, donnees, clair=False, ident=None, genre=GE_UNIQUE, jusqua=None):
        cle = None if clair else self.relais.cle_session
        origine = self.ident if ident is None else ident
        return self.relais.envoyer_octets(trame(code, origine, genre, donnees, cle), jusqua)


def porter(relais, numero, delai, adresse=None):
    """Asks the controller a connection number for a peer the relay carries (the relay's own
    number for it, and the peer's address when given: a socket address of 16 bytes); the carried
    peer, or the failure's answer."""
    demande = struct.pack("<i", numero)
    if adresse is not None:
        demande += struct.pack("<H", socket.AF_INET) + struct.pack(">H", 40000) + socket.inet_aton(adresse) + bytes(8)
    relais.envoyer(CM_DEMANDER_IDENT_CONNEXION, demande)
    resultat = relais.attendre(CM_REPONDRE_IDENT_CONNEXION, delai)
    if isinstance(resultat, str):
        return resultat
    donnees = resultat[4]
    if len(donnees) != 16:
        return "ERR ident de %d octets" % len(donnees)
    numero_recu, ident, numero_bis, ident_bis = struct.unpack("<iiii", donnees)
    if numero_recu != numero or numero_bis != numero or ident != ident_bis or resultat[2] != ident:
        return "ERR ident incohérent %s (trame #%d)" % (donnees.hex(), resultat[2])
    return ConnexionPortee(relais, ident)


# --- the exchanges ----------------------------------------------------------------------------


def demander_presence(port, code="", genre=GP_CLIENT, adresse="127.0.0.1", delai=5.0):
    donnees = bytes([genre]) + chaine_ansi(code, 10)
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
            try:
                code_recu = lire_datagramme(datagramme)[0]
            except ValueError:
                continue
            if code_recu == CM_SIGNALER_PRESENCE:
                return "PRESENCE %s %d" % expediteur
            # The server asks a new station for its host: nothing to answer for a presence.
    finally:
        sock.close()


def connecter(port, delai, source=None, port_source=0):
    sock = socket.create_connection(("127.0.0.1", port), timeout=delai,
                                    source_address=(source, port_source) if source else None)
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
    return host_client(genre, produit, host, appli, (1, 0, 0, 0))


def chaine_courte(donnees, position, capacite):
    """A one-byte short string: its length byte, then its characters (cp1252)."""
    longueur = min(donnees[position], capacite)
    return donnees[position + 1:position + 1 + longueur].decode("cp1252")


def echanger_hote(cnx, genre, produit, host, appli, delai, complet=False):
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
    if not complet:
        return "HOTE %d %d" % (port, profil)
    # The server's record: file name (51 bytes at 0), host (32 at 51), TCP port (83), then its
    # version: application name (256 bytes at 85) and four 32-bit numbers (at 341).
    fichier = chaine_courte(donnees, 0, 50)
    application = chaine_courte(donnees, 85, 255)
    numeros = struct.unpack_from("<4I", donnees, 341)
    return "HOTE %d %d %s %s %s" % (port, profil, fichier or "-", application or "-",
                                    ".".join(str(n) for n in numeros))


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
        cle = lire_chaine_utf16(ouvrir(texte, donnees[172:340]), 60)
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


def conforme(reponse, attendu):
    """Whether an answer starts with the expected words."""
    return (reponse + " ").startswith(attendu + " ")


def login_complet(cnx, login, mot_de_passe, delai):
    """The steps of a whole client login on a new connection, as (expected answer, answer); it
    stops after the first answer that is not the expected one. An accepted login is LOGIN 0 0."""
    etapes = (("IDENT", lambda: attendre_ident(cnx, delai)),
              ("HOTE", lambda: echanger_hote(cnx, GP_CLIENT, 0, "poste-essai", "", delai)),
              ("IDENTIFIE", lambda: identifier(cnx, login, mot_de_passe, "client", 0, None, delai)),
              ("AUTHENTIFIE", lambda: authentifier(cnx, False, delai)),
              ("LOGIN 0 0", lambda: demander_login(cnx, 0, 3, delai)))
    for attendu, etape in etapes:
        reponse = etape()
        yield attendu, reponse
        if not conforme(reponse, attendu):
            return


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
    classe = lire_chaine_utf16(donnees[0:258], 128)
    taille = struct.unpack_from("<I", donnees, 258)[0]
    if 262 + taille != len(donnees):
        return "ERR réponse : %d octets annoncés pour %d" % (taille, len(donnees) - 262)
    return "REPONSE %s %s" % (classe, hexa(donnees[262:]))


# --- service calls ----------------------------------------------------------------------------
#
# The binary form of objects: a string is its UTF-8 byte count (32-bit signed) then the bytes; an
# object is its class name in capitals as a string ("NIL" for none) then its content; a GUID is
# 16 bytes, its first three fields little-endian. The service-call order, in request form: its
# class name, the "synchronous now" Boolean, the proxy list's identifier, the service, the method
# number (32-bit), then the parameters and the annex data, each a 32-bit length and the bytes.
# Its answer: the class name, the order's result parameter in complete form (a 0 header byte, its
# name, a byte, a 32-bit number, then its value: a result object or NIL), then the results as a
# length and bytes. A failure comes back as the exception order: its class name, the same result
# parameter, then the exception object (class name, message).

CLASSE_INVOCATION_SERVICE = "TORDREINVOCATIONSERVICE"
CLASSE_DECLENCHER_EXCEPTION = "TORDREDECLENCHEREXCEPTION"
NUMERO_INTERLOCUTEUR_SERVICES = 8


def chaine_binaire(texte):
    codes = texte.encode("utf-8")
    return struct.pack("<i", len(codes)) + codes


def guid_binaire(texte):
    return uuid.UUID(texte).bytes_le


def bloc_binaire(donnees):
    return struct.pack("<i", len(donnees)) + donnees


def parametres_appel(valeurs):
    """The parameter block of a call from its c:N and s:TEXTE values."""
    bloc = b""
    for valeur in valeurs:
        genre, _, texte = valeur.partition(":")
        if genre == "c":
            bloc += struct.pack("<I", int(texte))
        elif genre == "s":
            bloc += chaine_binaire(urllib.parse.unquote(texte))
        elif genre == "x":
            bloc += bytes.fromhex(texte)
        else:
            raise ValueError("paramètre %s" % valeur)
    return bloc


def requete_invocation_service(liste, service, methode, parametres, annexe=b"", synchrone=True):
    return (chaine_binaire(CLASSE_INVOCATION_SERVICE) + bytes([1 if synchrone else 0]) + guid_binaire(liste)
            + guid_binaire(service) + struct.pack("<i", methode) + bloc_binaire(parametres) + bloc_binaire(annexe))


class LecteurBinaire:
    """Reads the binary form; ValueError on anything that does not fit."""

    def __init__(self, donnees):
        self.donnees = donnees
        self.position = 0

    def octets(self, nombre):
        if nombre < 0 or self.position + nombre > len(self.donnees):
            raise ValueError("%d octets demandés à la position %d de %d" % (nombre, self.position, len(self.donnees)))
        morceau = self.donnees[self.position : self.position + nombre]
        self.position += nombre
        return morceau

    def entier(self):
        return struct.unpack("<i", self.octets(4))[0]

    def chaine(self):
        nombre = self.entier()
        return self.octets(nombre).decode("utf-8") if nombre > 0 else ""

    def bloc(self):
        nombre = self.entier()
        if nombre < 0:
            raise ValueError("bloc de %d octets" % nombre)
        return self.octets(nombre)

    def resultat(self, profondeur=0):
        """A result object (the result classes' own content: sub-results, then the message or
        the index description of the classes that have one); its class and message."""
        classe = self.chaine()
        if classe == "NIL":
            return None
        if profondeur > 16 or not classe.startswith(("TRESULTAT", "TERREUR")):
            raise ValueError("objet résultat %s" % classe)
        for _ in range(max(0, self.entier())):
            self.resultat(profondeur + 1)
        texte = ""
        if classe in ("TERREUR", "TERREURANNULATION", "TRESULTATBASEINFOSINDEX", "TRESULTATBASECREATIONIMPOSSIBLE",
                      "TRESULTATBASEMODIFICATIONIMPOSSIBLE"):
            texte = self.chaine()
        return classe, texte

    def parametre_resultat(self):
        """The order's result parameter in complete form; its value."""
        if self.octets(1) != b"\0":
            raise ValueError("paramètre sans en-tête nul")
        self.chaine()
        self.octets(5)
        return self.resultat()

    def fin(self):
        if self.position != len(self.donnees):
            raise ValueError("%d octets de trop" % (len(self.donnees) - self.position))


def lire_reponse_invocation(donnees):
    """RESULTAT <hex> or EXCEPTION <class> <message> from the serialised answer."""
    lecteur = LecteurBinaire(donnees)
    classe = lecteur.chaine()
    if classe == CLASSE_INVOCATION_SERVICE:
        resultat = lecteur.parametre_resultat()
        resultats = lecteur.bloc()
        lecteur.fin()
        if resultat is not None and resultat[0].startswith("TERREUR"):
            return "EXCEPTION %s %s" % resultat
        return "RESULTAT %s" % hexa(resultats)
    if classe == CLASSE_DECLENCHER_EXCEPTION:
        lecteur.parametre_resultat()
        exception = lecteur.chaine()
        message = lecteur.chaine() if exception != "NIL" else ""
        return "EXCEPTION %s %s" % (exception, message)
    raise ValueError("réponse de classe %s" % classe)


# The two services every peer knows by their GUIDs; their one method is number 3 (after the three
# every interface starts with).
SERVICE_BASE_PUBLIEE = "{988F0D37-21DE-4D17-BADE-3E2A30EE991B}"
SERVICE_GESTION_PROXIES = "{0EC02013-FAA4-4916-BCD2-556B43D6F34E}"
LISTE_PAR_DEFAUT = "{00000000-0000-0000-0000-000000000000}"
METHODE_UNIQUE = 3


def texte_guid(donnees):
    return "{%s}" % str(uuid.UUID(bytes_le=bytes(donnees))).upper()


class LecteurProxies(LecteurBinaire):
    """The complete form of service proxies and of their parameter serialisers."""

    def objet(self):
        classe = self.chaine()
        if classe == "NIL":
            return None
        return classe

    def serialisateur(self, profondeur=0):
        if profondeur > 8:
            raise ValueError("sérialiseurs trop imbriqués")
        classe = self.objet()
        if classe is None:
            return
        if classe in ("TSERIALISATEURPARAMETRESTRING", "TSERIALISATEURPARAMETREWIDESTRING",
                      "TSERIALISATEURPARAMETREOBJECT"):
            return
        if classe == "TSERIALISATEURPARAMETRERAW":
            self.entier()
        elif classe == "TSERIALISATEURPARAMETREINTERFACE":
            self.octets(16)
        elif classe == "TSERIALISATEURNUMEROARTICLE":
            self.chaine()
        elif classe == "TSERIALISATEURPARAMETRERECORD":
            self.entier()
            self.parametres(profondeur + 1)
        elif classe in ("TSERIALISATEURPARAMETRETABLEAUDYNAMIQUE", "TSERIALISATEURPARAMETRETABLEAUOUVERT"):
            self.parametre(profondeur + 1)
        elif classe == "TSERIALISATEURPARAMETRETABLEAUTAILLEFIXE":
            self.parametre(profondeur + 1)
            self.entier()
        else:
            raise ValueError("sérialiseur %s" % classe)

    def parametre(self, profondeur=0):
        nom = self.chaine()
        self.chaine()
        self.entier()
        self.octets(1)
        self.serialisateur(profondeur)
        return nom

    def parametres(self, profondeur=0):
        nombre = self.entier()
        if nombre < 0 or nombre > 256:
            raise ValueError("%d paramètres" % nombre)
        return [self.parametre(profondeur) for _ in range(nombre)]

    def methode(self):
        nom = self.chaine()
        self.octets(2 + 1 + 4)
        self.parametres()
        return nom

    def proxy(self):
        classe = self.objet()
        if classe is None or "PROXY" not in classe:
            raise ValueError("proxy de classe %s" % classe)
        service = texte_guid(self.octets(16))
        nom = self.chaine()
        nombre = self.entier()
        if nombre < 0 or nombre > 1024:
            raise ValueError("%d méthodes" % nombre)
        return service, nom, [self.methode() for _ in range(nombre)]


def lire_proxies(resultats):
    """The results of RecupererProxies, returned from the last parameter to the first: the list's
    annex-data manager (an object), the array of proxies (a count, then each proxy as an object),
    then the service itself (nothing)."""
    lecteur = LecteurProxies(resultats)
    lecteur.objet()
    nombre = lecteur.entier()
    if nombre < 0 or nombre > 1024:
        raise ValueError("%d proxies" % nombre)
    proxies = [lecteur.proxy() for _ in range(nombre)]
    lecteur.fin()
    return "PROXIES" + "".join(" %s=%s:%s" % (service, nom, ",".join(methodes)) for service, nom, methodes in proxies)


def envoyer_ordre_services(cnx, classe, requete):
    """Sends a network order of that class (its serialised request) to interlocutor 8, under the
    connection's own number."""
    cnx.envoyer(CM_ENVOYER_ORDRE_RESEAU,
                envoi_ordre_reseau(cnx.ident, GE_UNIQUE, classe, 0, NUMERO_INTERLOCUTEUR_SERVICES, requete),
                ident=cnx.ident)


def appeler_service(cnx, liste, service, methode, parametres, delai):
    """Sends a service call to interlocutor 8 and reads its answer: the results' bytes, or the
    answer line when it is no result."""
    envoyer_ordre_services(cnx, CLASSE_INVOCATION_SERVICE,
                           requete_invocation_service(liste, service, methode, parametres))
    reponse = lire_resultat(cnx, delai)
    if not reponse.startswith("RESULTAT "):
        return reponse
    donnees = reponse.split(" ", 1)[1]
    return b"" if donnees == "-" else octets(donnees)


def base_publiee(cnx, delai):
    resultats = appeler_service(cnx, LISTE_PAR_DEFAUT, SERVICE_BASE_PUBLIEE, METHODE_UNIQUE, b"", delai)
    if isinstance(resultats, str):
        return resultats
    # The result, a GUID (then the service itself, which writes nothing).
    if len(resultats) != 16:
        return "ERR résultat de %d octets" % len(resultats)
    return "LISTE " + texte_guid(resultats)


def recuperer_proxies(cnx, liste, masque, delai):
    resultats = appeler_service(cnx, liste, SERVICE_GESTION_PROXIES, METHODE_UNIQUE, struct.pack("<I", masque), delai)
    if isinstance(resultats, str):
        return resultats
    try:
        return lire_proxies(resultats)
    except ValueError as e:
        return "ERR proxies illisibles (%s)" % e


# The fetch of the whole user base (a network command to interlocutor 8, for server kinds whose user
# is trusted). Request: its class name, the "synchronous now" Boolean, then "named tables only"
# (a Boolean). Answer: the class name, the order's result parameter, the Boolean again, then the
# base as a stream block (a 32-bit length and the bytes): the base's image as an embedded stream (its
# 32-bit size, then the bytes of a user-base file), then the server profiles' state, each value
# behind its own 32-bit size: the marker 01020304h, the count of profiles, then for each its
# identifier, loaded and in service (Booleans) and its activation time (a double).
CLASSE_RECUPERER_BASE = "TCOMMANDERECUPERERBASEUTILISATEURS"
MARQUEUR_ETAT_PROFILS = 0x01020304


def lire_base_recuperee(donnees):
    """(the image's bytes, {identifier: (loaded, in service)}) from the serialised answer."""
    lecteur = LecteurBinaire(donnees)
    if lecteur.chaine() != CLASSE_RECUPERER_BASE:
        raise ValueError("réponse d'une autre classe")
    lecteur.parametre_resultat()
    lecteur.octets(1)
    flux = LecteurBinaire(lecteur.bloc())
    lecteur.fin()
    image = flux.bloc()

    def valeur(taille, forme):
        if flux.entier() != taille:
            raise ValueError("valeur d'état de taille inattendue")
        return struct.unpack("<" + forme, flux.octets(taille))[0]

    if valeur(4, "I") != MARQUEUR_ETAT_PROFILS:
        raise ValueError("marqueur de l'état des profils")
    etats = {}
    for _ in range(valeur(4, "I")):
        ident = valeur(4, "I")
        charge, en_service = valeur(1, "B"), valeur(1, "B")
        valeur(8, "d")
        etats[ident] = (charge != 0, en_service != 0)
    flux.fin()
    return image, etats


def recuperer_base(cnx, delai):
    """The whole user base as the controller sends it to a data server: (image, states) as
    lire_base_recuperee gives them, or the answer line when it is no base."""
    envoyer_ordre_services(cnx, CLASSE_RECUPERER_BASE, chaine_binaire(CLASSE_RECUPERER_BASE) + b"\x01\x00")
    reponse = lire_reponse(cnx, delai)
    if not reponse.startswith("REPONSE "):
        return reponse
    _mot, classe, donnees = reponse.split(" ", 2)
    try:
        if classe == CLASSE_DECLENCHER_EXCEPTION:
            return lire_reponse_invocation(octets(donnees))
        return lire_base_recuperee(octets(donnees))
    except ValueError as e:
        return "ERR base illisible (%s)" % e


# The fetch of the user-base file (a network command to interlocutor 8, for server kinds whose user
# is trusted). Request: its class name, the "synchronous now" Boolean. Answer: the class name, the
# order's result parameter (an error "Profil pas dispo" when no file is open), the file's name
# without its folder (a string), then the file's bytes as a stream block (a 32-bit length and the
# bytes).
CLASSE_FICHIER_PROFILS = "TCOMMANDEFICHIERPROFILS"


def fichier_profils(cnx, delai):
    """(file name, bytes) of the user-base file as the controller sends it to a peer, or the answer
    line when it is no file."""
    envoyer_ordre_services(cnx, CLASSE_FICHIER_PROFILS, chaine_binaire(CLASSE_FICHIER_PROFILS) + b"\x01")
    reponse = lire_reponse(cnx, delai)
    if not reponse.startswith("REPONSE "):
        return reponse
    _mot, classe, donnees = reponse.split(" ", 2)
    try:
        if classe == CLASSE_DECLENCHER_EXCEPTION:
            return lire_reponse_invocation(octets(donnees))
        lecteur = LecteurBinaire(octets(donnees))
        if lecteur.chaine() != CLASSE_FICHIER_PROFILS:
            return "ERR réponse d'une autre classe"
        resultat = lecteur.parametre_resultat()
        if resultat is not None and resultat[0].startswith("TERREUR"):
            return "EXCEPTION %s %s" % resultat
        nom = lecteur.chaine()
        image = lecteur.bloc()
        lecteur.fin()
        return nom, image
    except ValueError as e:
        return "ERR fichier illisible (%s)" % e


def repondre(cnx, delai):
    """Reads until the server sends a network order and answers it, when it waits, as a peer that
    runs nothing would: under its class name, with that name alone as the answer."""
    resultat = cnx.attendre(CM_ENVOYER_ORDRE_RESEAU, delai)
    if isinstance(resultat, str):
        return resultat
    donnees = resultat[4]
    if len(donnees) < 277:
        return "ERR ordre de %d octets" % len(donnees)
    classe = lire_chaine_utf16(donnees[7:265], 128)
    serialise = donnees[277:]
    nom = struct.unpack_from("<i", serialise, 0)[0] if len(serialise) >= 4 else -1
    attend = nom < 0 or len(serialise) < 5 + nom or serialise[4 + nom] != 0
    if not attend:
        return "SANS_REPONSE %s" % classe
    reponse = chaine_binaire(classe)
    cnx.envoyer(CM_REPONDRE_ORDRE_RESEAU, chaine_utf16(classe, 128) + struct.pack("<I", len(reponse)) + reponse,
                ident=cnx.ident)
    return "REPONDU %s" % classe


def lire_resultat(cnx, delai):
    reponse = lire_reponse(cnx, delai)
    if not reponse.startswith("REPONSE "):
        return reponse
    _mot, classe, donnees = reponse.split(" ", 2)
    if classe not in (CLASSE_INVOCATION_SERVICE, CLASSE_DECLENCHER_EXCEPTION):
        return "ERR réponse sous la classe %s" % classe
    try:
        return lire_reponse_invocation(octets(donnees))
    except ValueError as e:
        return "ERR réponse illisible (%s)" % e


# --- the command loop -------------------------------------------------------------------------


def executer(connexions, commande, args, opts):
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
    if commande == "requete":
        return "REQUETE " + hexa(requete_invocation_service(args[0], args[1], int(args[2]), parametres_appel(args[3:]),
                                                           opts.get("annexe", "").encode("ascii")))
    if commande == "decoder":
        return lire_reponse_invocation(octets(args[0]))
    cnx = connexions[args[0]]
    if commande == "hote":
        return echanger_hote(cnx, int(opts.get("genre", GP_CLIENT)), int(opts.get("produit", "0")),
                             opts.get("host", "poste-essai"), opts.get("appli", ""), delai,
                             opts.get("complet") == "1")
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
        charge = envoi_ordre_reseau(ident, GE_UNIQUE, args[1], int(args[2]), int(args[3]), octets(args[4]))
        cnx.envoyer(CM_ENVOYER_ORDRE_RESEAU, charge, clair=opts.get("clair") == "1", ident=ident)
        return "OK"
    if commande == "reponse":
        return lire_reponse(cnx, delai)
    if commande == "appeler":
        ident = int(opts.get("ident", cnx.ident))
        requete = requete_invocation_service(args[1], args[2], int(args[3]), parametres_appel(args[4:]),
                                             opts.get("annexe", "").encode("ascii")
                                             + bytes(int(opts.get("remplissage", "0"))))
        charge = envoi_ordre_reseau(ident, GE_UNIQUE, CLASSE_INVOCATION_SERVICE, 0, NUMERO_INTERLOCUTEUR_SERVICES,
                                    requete)
        cnx.envoyer(CM_ENVOYER_ORDRE_RESEAU, charge, clair=opts.get("clair") == "1", ident=ident)
        return "OK"
    if commande == "resultat":
        return lire_resultat(cnx, delai)
    if commande == "base_publiee":
        return base_publiee(cnx, delai)
    if commande == "fichier_profils":
        fichier = fichier_profils(cnx, delai)
        return fichier if isinstance(fichier, str) else "FICHIER %s %s" % (fichier[0], hexa(fichier[1]))
    if commande == "repondre":
        return repondre(cnx, delai)
    if commande == "proxies":
        return recuperer_proxies(cnx, args[1], int(args[2], 0), delai)
    if commande == "porter":
        porte = porter(cnx, int(opts.get("numero", "1")), delai, opts.get("adresse"))
        if isinstance(porte, str):
            return porte
        connexions[args[1]] = porte
        return "IDENT %d" % porte.ident
    if commande == "envoyer":
        envoyes = cnx.envoyer(int(args[1], 16), octets(args[4]), clair=opts.get("clair") == "1",
                              ident=int(args[2]), genre=int(args[3]),
                              jusqua=int(opts["jusqua"]) if "jusqua" in opts else None)
        return "OK %d" % envoyes
    if commande == "suite":
        return "OK %d" % cnx.envoyer_suite()
    if commande == "brut":
        return "OK %d" % cnx.envoyer_octets(octets(args[1]))
    if commande == "lire":
        return ligne_trame(cnx.lire(delai))
    if commande == "attendre":
        return ligne_trame(cnx.attendre(int(args[1], 16), delai))
    if commande == "fermeture":
        return cnx.attendre_fermeture(delai)
    if commande == "finir":
        cnx.sock.shutdown(socket.SHUT_WR)
        return "OK"
    if commande == "rompre":
        cnx.rompre()
        del connexions[args[0]]
        return "OK"

    if commande == "fermer":
        # A carried peer is only forgotten: the connection is its relay's.
        if isinstance(cnx, ConnexionPortee):
            cnx.relais.portes.discard(cnx.ident)
        else:
            cnx.sock.close()
        del connexions[args[0]]
        return "OK"
    return "ERR commande inconnue %s" % commande


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--presence":
        reponse = demander_presence(int(sys.argv[2]), delai=10.0)
        print(reponse)
        sys.exit(0 if reponse.startswith("PRESENCE") else 1)
    if len(sys.argv) >= 5 and sys.argv[1] == "--login":
        port, login, mot_de_passe = int(sys.argv[2]), sys.argv[3], sys.argv[4]
        cnx = connecter(port, 10.0)
        for attendu, reponse in login_complet(cnx, login, mot_de_passe, 10.0):
            print(reponse, flush=True)
            if not conforme(reponse, attendu):
                sys.exit(1)
        cnx.sock.close()
        return
    servir(executer)


if __name__ == "__main__":
    main()
