"""A data server of the product, as the controller sees one: it connects over TCP, announces itself
as a data server, identifies with the guest form and its user's account, authenticates, logs in,
finds the user base's services as every peer finds them (the published-base service, then the
proxies of the base's list), creates its planning's server profile, reports it loaded and in
service, and later reports it unloaded before it leaves. It fetches the user base or the user-base file as
a data server does, and answers what the controller asks it while it is idle (veiller).

It speaks through the tests' independent peer (network/tests/client_controleur.py), which holds
the wire formats; nothing here comes from the controller's code.
"""

import os
import struct
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network", "tests"))
import client_controleur as client  # noqa: E402

# The server-profile service, which data servers report their plannings to.
SERVICE_PROFIL_SERVEUR = "{3EFE287E-A0DB-49B0-AC54-F5AD6AF3D4C0}"
# The mask with which the user base's services are offered to peers.
MASQUE_SERVICES = 16
# Peer kind of a data server, and the login status a server asks for.
GENRE_SERVEUR = 2
STATUT_INVITE = 7


class ErreurPair(Exception):
    pass


def _texte(valeur):
    return "s:" + urllib.parse.quote(valeur, safe="")


class ServeurDeDonnees:
    def __init__(self, port_tcp, login, mot_de_passe, poste="poste-planning", delai=15.0, source=None):
        """source: the local (address, port) the connection comes from (the system's choice when
        not given)."""
        self.delai = delai
        self.cnx = client.connecter(port_tcp, delai, *(source or ()))
        self._attendu(client.attendre_ident(self.cnx, delai), "IDENT")
        self._attendu(client.echanger_hote(self.cnx, GENRE_SERVEUR, 0, poste, "", delai), "HOTE")
        self._attendu(client.identifier(self.cnx, login, mot_de_passe, "serveur", 0, None, delai), "IDENTIFIE")
        self._attendu(client.authentifier(self.cnx, False, delai), "AUTHENTIFIE")
        self._attendu(client.demander_login(self.cnx, 0, STATUT_INVITE, delai), "LOGIN 0 0")
        liste = client.base_publiee(self.cnx, delai)
        self._attendu(liste, "LISTE")
        self.liste = liste.split(" ", 1)[1]
        proxies = client.recuperer_proxies(self.cnx, self.liste, MASQUE_SERVICES, delai)
        self._attendu(proxies, "PROXIES")
        # Each service's methods by name, with their numbers in its proxy's table.
        self.services = {}
        for proxy in proxies.split(" ")[1:]:
            service, _, reste = proxy.partition("=")
            self.services[service.upper()] = {nom: i for i, nom in enumerate(reste.partition(":")[2].split(","))}
        self.methodes = self.services.get(SERVICE_PROFIL_SERVEUR, {})
        if "Creer" not in self.methodes:
            raise ErreurPair("service des profils serveur absent des proxies : %s" % proxies)
        self.poste = poste

    @staticmethod
    def _attendu(reponse, debut):
        if not client.conforme(reponse, debut):
            raise ErreurPair("attendu %s, reçu %s" % (debut, reponse))

    def _appeler(self, methode, parametres, service=SERVICE_PROFIL_SERVEUR):
        methodes = self.services.get(service.upper(), {})
        if methode not in methodes:
            raise ErreurPair("méthode %s absente du service %s" % (methode, service))
        resultat = client.appeler_service(self.cnx, self.liste, service, methodes[methode],
                                          client.parametres_appel(parametres), self.delai)
        if isinstance(resultat, str):
            raise ErreurPair("%s : %s" % (methode, resultat))
        return resultat

    def appeler(self, service, methode, parametres):
        """A call of another of the base's services (GUID text); its results' bytes."""
        return self._appeler(methode, parametres, service)

    def creer_planning(self, nom, port):
        """Creates a planning's profile; its identifier."""
        resultat = self._appeler("Creer", [_texte(nom), _texte(str(port))])
        if len(resultat) < 4:
            raise ErreurPair("Creer : résultat de %d octets" % len(resultat))
        return struct.unpack_from("<I", resultat, 0)[0]

    def charger(self, ident):
        """Reports the planning loaded on this machine, naming this connection and the host."""
        self._appeler("ModifierPlanningCharge", ["c:%d" % ident, "c:%d" % self.cnx.ident, "x:01", _texte(self.poste)])
        self.ident_planning = ident

    def annoncer_planning(self, nom, port):
        """Creates the planning's profile, then reports it loaded from this machine and in
        service; the profile's identifier."""
        ident = self.creer_planning(nom, port)
        self.charger(ident)
        self._appeler("ModifierPlanningEnService", ["c:%d" % ident, "c:%d" % self.cnx.ident, "x:01"])
        return ident

    def decharger(self):
        self._appeler("ModifierPlanningEnService", ["c:%d" % self.ident_planning, "c:%d" % self.cnx.ident, "x:00"])
        self._appeler("ModifierPlanningCharge", ["c:%d" % self.ident_planning, "c:%d" % self.cnx.ident, "x:00",
                                                 _texte(self.poste)])

    def base(self):
        """The whole user base as the controller sends it to a data server: (the image of a
        user-base file, {profile identifier: (loaded, in service)})."""
        resultat = client.recuperer_base(self.cnx, self.delai)
        if isinstance(resultat, str):
            raise ErreurPair("base utilisateurs : %s" % resultat)
        return resultat

    def fichier(self):
        """The user-base file as the controller sends it to a peer: (its name, its bytes)."""
        resultat = client.fichier_profils(self.cnx, self.delai)
        if isinstance(resultat, str):
            raise ErreurPair("fichier des profils : %s" % resultat)
        return resultat

    def veiller(self):
        """Answers, from a thread, what the controller asks this connection, as a data server idle
        in its loop does, while the caller does something else; the function returned stops it
        (the connection is the caller's again afterwards)."""
        arret = threading.Event()

        def veille():
            while not arret.is_set():
                if client.repondre(self.cnx, 0.2) == "FERME":
                    return

        fil = threading.Thread(target=veille, daemon=True)
        fil.start()

        def arreter():
            arret.set()
            fil.join()

        return arreter

    def fermer(self):
        try:
            self.cnx.sock.close()
        except OSError:
            pass
