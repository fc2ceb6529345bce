#!/usr/bin/python3
"""The acceptance suite: the transfer-time trace ("TraceTempsTransfertFlux") of the running
controller, switched on as a developer switches it on, with the server's connections on the main
thread alone or on worker loops.

  trace_temps_transfert.py --programme BUILT_PROGRAM --sortie FOLDER --boucles N [--garder]

On the private display of the day (journee_administrateur.py, whose fixture and hands it takes),
with "Options Librairies.xml" setting reseau.TraceChargementBase to 1 in the options folder and the
server's loops ("Fils reseau" in the machine settings) set to N:
1. the start asks whether to read the options file: "Oui"; the supervisor unlocks the window; the
   trace is in the data folder, readable by its owner only, and says "Trace activée (1).";
2. a second copy started meanwhile (its question answered "Oui" too) is refused: the trace of the
   copy that runs is left alone (no "Trace désactivée.");
3. a data server logs in, reports its planning loaded and in service, fetches the base and unloads
   the planning: each of its 8 network orders has its line, with its class, its connection and
   its size;
4. the same data server sends one more order in two parts, the second once the server has read
   the first and half a second later: its line gives at least that long, less a margin for the
   scheduler;
5. it sends an order whose class name holds NEL, CSI and a line break with a forged line: the
   trace's line says the name escaped, and no line of the trace is split or forged;
6. Fichier > Quitter: the trace's last line is "Trace désactivée."; no trace lies beside the
   program.
The report goes to standard output and FOLDER/rapport-trace-N.txt, the captures to
FOLDER/captures-trace-N/. Exit status 0 when every check passed, 77 when the display's tools are
missing.
"""

import os
import re
import stat
import subprocess
import sys
import time

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
import journee_administrateur as journee  # noqa: E402
from journee_administrateur import EchecEtape, Journee  # noqa: E402
import serveur_donnees  # noqa: E402
import temoins  # noqa: E402

client = journee.client_controleur
if journee.MANQUE is None:
    from ecran_x import ErreurX, attendre  # noqa: E402
else:
    ErreurX = Exception

NOM_TRACE = "orbalis-controleur.TempsTransfertFlux.traces"
TITRE_QUESTION_OPTIONS = "Confirmation"
REFUS = "Cette application ne peut être lancée qu'une seule fois sur ce poste."
# The network orders of a data server's day and their classes: the published base and the proxies
# at its login, the planning created, loaded and put in service, the base fetched, the planning
# put out of service and unloaded.
CLASSE_INVOCATION = client.CLASSE_INVOCATION_SERVICE
CLASSE_BASE = client.CLASSE_RECUPERER_BASE
ORDRES_DU_JOUR = [CLASSE_INVOCATION] * 5 + [CLASSE_BASE] + [CLASSE_INVOCATION] * 2
# The pause between the two parts of the last order (seconds), and what the scheduler may take of
# it on a busy machine (the server reads the first part, then notes the moment).
PAUSE, MARGE = 0.5, 0.15
# A class name a hostile peer may send (UTF-16 on the wire): NEL, CSI, a line break and a forged
# line; and what the trace must say of it.
NOM_HOSTILE = "T\x85A\x9b31mB\r\n14/12/2026 10:00:00:000 : Trace désactivée."
NOM_HOSTILE_ECHAPPE = "T\\u0085A\\u009B31mB\\n14/12/2026 10:00:00:000 : Trace désactivée."
MOTIF_LIGNE = re.compile(r"^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d:\d{3} : Ordre réseau (\S+) reçu de #(\d+) : (\d+) octets? "
                         r"en (\d+) ms$")


def file_reception_serveur(port_serveur, port_pair):
    """The bytes waiting unread in the server's socket of the connection from port_pair (None
    while it is not found)."""
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for ligne in f:
                    c = ligne.split()
                    if (len(c) > 4 and int(c[1].rsplit(":", 1)[1], 16) == port_serveur
                            and int(c[2].rsplit(":", 1)[1], 16) == port_pair):
                        return int(c[4].split(":")[1], 16)
        except OSError:
            pass
    return None


class TraceTempsTransfert(Journee):
    ETAPES = [
        ("demarrage", "Options lues sur « Oui », la trace en marche dans le dossier de données", "etape_demarrage"),
        ("seconde-copie", "Une seconde copie refusée ne touche pas la trace", "etape_seconde_copie"),
        ("serveur-donnees", "Les 8 ordres d'un serveur de données tracés", "etape_serveur_donnees"),
        ("ordre-en-deux", "Un ordre en deux parties mesuré de sa première à sa dernière lecture",
         "etape_ordre_en_deux"),
        ("nom-hostile", "Un nom de classe plein de caractères de contrôle reste une ligne", "etape_nom_hostile"),
        ("quitter", "Fichier > Quitter : la trace se ferme", "etape_quitter_trace"),
    ]

    def __init__(self, options):
        super().__init__(options)
        self.boucles = options.boucles
        self.captures = os.path.join(self.sortie, "captures-trace-%d" % self.boucles)
        os.makedirs(self.captures, exist_ok=True)
        self.dossier_options = os.path.join(self.racine, "options")
        os.makedirs(self.dossier_options)
        self.trace = os.path.join(self.donnees, NOM_TRACE)
        self.dossier_programme = os.path.dirname(os.path.realpath(options.programme))
        self.traces_avant = self.traces_a_cote()
        self.pair = None
        self.copie = None

    def traces_a_cote(self):
        return {n: os.stat(os.path.join(self.dossier_programme, n)).st_mtime_ns
                for n in os.listdir(self.dossier_programme) if n.endswith(".traces")}

    def ecrire_ports(self):
        super().ecrire_ports()
        with open(self.registre_machine, "a", encoding="utf-8") as f:
            f.write("%s\\%s=dword:%08x\n" % ("\\".join(journee.niveau_ini(n) for n in
                                                       "Velmora\\Orbalis\\Controleur\\Connexion".split("\\")),
                                              journee.niveau_ini("Fils reseau"), self.boucles))

    def preparer(self):
        self.ecrire_ports()
        os.makedirs(self.smtp_dir, exist_ok=True)
        open(os.path.join(self.smtp_dir, "cert.pem"), "w").close()
        with open(os.path.join(self.dossier_options, "Options Librairies.xml"), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="utf-8"?>\n<Options><Proprietes nom="reseau">'
                    '<Cardinal nom="TraceChargementBase" val="1"/></Proprietes></Options>\n')
        self.x = journee.ecran_x.ServeurX(self.racine)
        self.e = journee.ecran_x.Ecran(self.x.nom, self.x.autorite)
        self.x.demarrer_gestionnaire(self.e)

    def environnement(self):
        env = super().environnement()
        env.pop("SSL_CERT_FILE", None)
        env["ORB_DOSSIER_OPTIONS"] = self.dossier_options
        return env

    def nettoyer(self):
        if self.copie and self.copie.poll() is None:
            self.copie.kill()
            self.copie.wait(10)
        super().nettoyer()

    def lignes_trace(self):
        try:
            with open(self.trace, "rb") as f:
                return [l.decode("utf-8", "replace") for l in f.read().split(b"\r\n") if l]
        except OSError:
            return []

    def ordres_traces(self):
        return [m.groups() for m in (MOTIF_LIGNE.match(l) for l in self.lignes_trace()) if m]

    def repondre_oui(self):
        """The question about the options file: "Oui" (the left one of its two buttons)."""
        f = self.e.attendre_fenetre(lambda t: t.startswith(TITRE_QUESTION_OPTIONS) and "mot de passe" not in t, 90,
                                    "question sur le fichier d'options (fenêtres : %s)" % self.e.titres())
        self.capturer("question-options")
        texte = self.texte_fenetre(f)
        if texte and not temoins.contient(texte, "TOptionsWrapperLibrairies"):
            self.etape.echec("la question ne nomme pas les options des librairies : %s" % " ".join(texte.split()))
        self.e.clic(f.x + f.largeur - 122, f.y + f.hauteur - 26)
        self.e.attendre_disparition(f.ident, 20, "fermeture de la question")

    def etape_demarrage(self):
        self.demarrer_programme("trace-%d" % self.boucles)
        self.repondre_oui()
        f = self.fenetre(journee.TITRE_MOT_DE_PASSE, 90)
        self.principale(30)
        self.donner_mot_de_passe(f, mot_de_passe="")
        self.attendre_connecte()
        lignes = self.lignes_trace()
        self.etape.voir("trace %s : %s" % (self.trace, lignes))
        if len(lignes) != 1 or not lignes[0].endswith(" : Trace activée (1)."):
            raise EchecEtape("la trace ne dit pas « Trace activée (1). » seule : %s" % lignes)
        mode = stat.S_IMODE(os.stat(self.trace).st_mode)
        if mode & 0o077:
            self.etape.echec("trace lisible par d'autres (mode %o)" % mode)
        try:
            attendre(lambda: self.port_tcp in temoins.ports_ecoutes(self.processus.pid)[0], 30, 0.2,
                     "serveur en écoute sur le port TCP %d" % self.port_tcp)
        except ErreurX as e:
            raise EchecEtape(str(e))

    def etape_seconde_copie(self):
        avant = self.lignes_trace()
        self.copie = subprocess.Popen([self.options.programme], env=self.environnement(), stdout=subprocess.DEVNULL,
                                      stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True,
                                      preexec_fn=journee.signaux_d_un_terminal)
        self.repondre_oui()
        f, texte = self.lire_boite([REFUS], 60)
        attendre(lambda: self.copie.poll() is not None, 30, 0.2, "fin de la seconde copie")
        self.etape.voir("seconde copie arrêtée (code %d)" % self.copie.returncode)
        apres = self.lignes_trace()
        if apres != avant:
            self.etape.echec("la seconde copie a écrit dans la trace : %s" % apres[len(avant):])

    def etape_serveur_donnees(self):
        self.pair = serveur_donnees.ServeurDeDonnees(self.port_tcp, "SPR", "", poste="poste-trace")
        ident = self.pair.annoncer_planning("Planning trace", 4712)
        self.pair.base()
        self.pair.decharger()
        self.etape.voir("planning %d annoncé, base lue, planning déchargé par la connexion #%d" % (ident, self.pair.cnx.ident))

        def tous():
            return len(self.ordres_traces()) >= len(ORDRES_DU_JOUR)
        try:
            attendre(tous, 20, 0.1, "les lignes des 8 ordres")
        except ErreurX as e:
            raise EchecEtape("%s : %s" % (e, self.lignes_trace()))
        ordres = self.ordres_traces()
        self.etape.voir("lignes : %s" % ordres)
        if [o[0] for o in ordres] != ORDRES_DU_JOUR:
            self.etape.echec("classes tracées %s au lieu de %s" % ([o[0] for o in ordres], ORDRES_DU_JOUR))
        if any(int(o[1]) != self.pair.cnx.ident for o in ordres):
            self.etape.echec("connexions tracées %s au lieu de #%d" % ({o[1] for o in ordres}, self.pair.cnx.ident))
        if any(int(o[2]) <= 0 for o in ordres):
            self.etape.echec("tailles nulles : %s" % ordres)

    def etape_ordre_en_deux(self):
        if not self.pair:
            raise EchecEtape("pas de serveur de données")
        cnx = self.pair.cnx
        avant = len(self.ordres_traces())
        charge = client.envoi_ordre_reseau(cnx.ident, client.GE_UNIQUE, CLASSE_BASE, 0, client.NUMERO_INTERLOCUTEUR_SERVICES,
                                           client.chaine_binaire(CLASSE_BASE) + b"\x01\x00")
        # Its first 40 bytes, then, once the server's socket holds none of them, the rest half a
        # second later.
        cnx.envoyer(client.CM_ENVOYER_ORDRE_RESEAU, charge, ident=cnx.ident, jusqua=40)
        port_pair = cnx.sock.getsockname()[1]
        attendre(lambda: file_reception_serveur(self.port_tcp, port_pair) == 0, 20, 0.01,
                 "première partie lue par le serveur")
        time.sleep(PAUSE)
        cnx.envoyer_suite()
        reponse = client.lire_reponse(cnx, 20)
        if not reponse.startswith("REPONSE "):
            self.etape.echec("réponse : %s" % reponse[:200])
        attendre(lambda: len(self.ordres_traces()) > avant, 20, 0.1, "la ligne de l'ordre en deux parties")
        classe, ident, taille, duree = self.ordres_traces()[avant]
        self.etape.voir("ligne : %s #%s %s octets en %s ms (pause de %d ms)" % (classe, ident, taille, duree,
                                                                                 PAUSE * 1000))
        if classe != CLASSE_BASE or int(ident) != cnx.ident:
            self.etape.echec("ligne d'un autre ordre : %s" % ((classe, ident, taille, duree),))
        if int(duree) < (PAUSE - MARGE) * 1000:
            self.etape.echec("%s ms pour un ordre dont la seconde partie est venue %d ms après la première"
                             % (duree, PAUSE * 1000))

    def etape_nom_hostile(self):
        if not self.pair:
            raise EchecEtape("pas de serveur de données")
        cnx = self.pair.cnx
        avant = len(self.lignes_trace())
        client.envoyer_ordre_services(cnx, NOM_HOSTILE, client.chaine_binaire(NOM_HOSTILE) + b"\x01\x00")
        attendre(lambda: len(self.lignes_trace()) > avant, 20, 0.1, "la ligne de l'ordre au nom hostile")
        with open(self.trace, "rb") as f:
            octets = f.read()
        ligne = self.lignes_trace()[avant]
        self.etape.voir("ligne : %s" % ligne)
        if NOM_HOSTILE_ECHAPPE not in ligne:
            self.etape.echec("le nom n'est pas écrit échappé : %s" % ligne)
        if any(bytes([0xC2, c]) in octets for c in range(0x80, 0xA0)):
            self.etape.echec("un caractère de contrôle C1 dans la trace")
        if any(not l.startswith(tuple("0123456789")) for l in self.lignes_trace()):
            self.etape.echec("une ligne de la trace coupée ou forgée : %s" % self.lignes_trace()[avant:])
        self.pair.fermer()
        self.pair = None

    def etape_quitter_trace(self):
        self.etape_quitter()
        lignes = self.lignes_trace()
        if not lignes or not lignes[-1].endswith(" : Trace désactivée."):
            self.etape.echec("la trace ne finit pas par « Trace désactivée. » : %s" % lignes[-3:])
        if sum(1 for l in lignes if l.endswith(" : Trace activée (1).")) != 1:
            self.etape.echec("« Trace activée » écrit plusieurs fois : %s" % lignes)
        changees = {n for n, t in self.traces_a_cote().items() if self.traces_avant.get(n) != t}
        if changees:
            self.etape.echec("traces écrites à côté du programme : %s" % sorted(changees))

    def executer(self):
        code = self.mettre_en_place()
        if code is not None:
            return code
        for numero, (nom, titre, methode) in enumerate(self.ETAPES, 1):
            refus = None
            if numero > 1 and (self.processus is None or self.processus.poll() is not None):
                refus = "non jouée : le programme n'est plus là"
            self.jouer_etape(numero, nom, titre, getattr(self, methode), refus)
        self.nettoyer()
        return self.rapport("rapport-trace-%d.txt" % self.boucles)


def main():
    options = journee.lire_options(__doc__, lambda a: a.add_argument("--boucles", type=int, default=0))
    sys.exit(TraceTempsTransfert(options).executer())


if __name__ == "__main__":
    main()
