#!/usr/bin/python3
"""The peers of the import benchmark (bench_import_utilisateurs, ImportAvecPairs), each in a process
of its own so that one peer's reading never holds another back. They speak through the tests'
independent peer (network/tests/client_controleur.py, by way of recette/serveur_donnees.py), which
shares nothing with the controller's code.

  pairs_import.py createur|donnees|repos PORT FIN

- createur: logs in as the supervisor and creates users one after the other, 0.1 s apart;
- donnees: a data server that logs in as the supervisor, then fetches the whole user base and makes
  ten orders of its own (the proxies of the base's services) 0.5 s apart, over and over (a data
  server loads the base when it starts, and then works on its own planning; the base is fetched
  every few seconds so that an import of any length sees it fetched more than once);
- repos: fetches the whole base three times, one after the other, and ends (the floor of a fetch,
  the base at rest).

Prints "PRET" once logged in, then one line per call: "OK kind start duration" or "REFUS kind start
duration why", start being the seconds of the system's monotonic clock (CLOCK_MONOTONIC, as the
benchmark's steady clock), duration the seconds until the answer was whole and opened (what a peer
then makes of a whole base is its own). Stops once the file FIN exists.
"""

import os
import sys
import time

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(ICI, "..", "recette"))
sys.path.insert(0, os.path.join(ICI, "..", "network", "tests"))
sys.path.insert(0, os.path.join(ICI, "..", "userbase", "tests"))
import client_controleur as client  # noqa: E402
import serveur_donnees  # noqa: E402
import vecteurs_fichier_utilisateurs as fichier_utilisateurs  # noqa: E402

SERVICE_UTILISATEUR = "{962FC43B-DBEB-4C81-901F-C9CC16B65FCD}"
TAILLE_LOGIN = 68
GENRE_UTILISATEUR_STANDARD = 4


def creer(pair, numero):
    login = "PAIR%06d" % numero
    porteur = fichier_utilisateurs.porteur(login, TAILLE_LOGIN)
    pair.appeler(SERVICE_UTILISATEUR, "Creer",
                 [serveur_donnees._texte(""), serveur_donnees._texte("Pair"), serveur_donnees._texte(login),
                  "x:" + porteur.hex(), "x:%02x" % GENRE_UTILISATEUR_STANDARD])


def base_entiere(pair):
    client.envoyer_ordre_services(pair.cnx, client.CLASSE_RECUPERER_BASE,
                                  client.chaine_binaire(client.CLASSE_RECUPERER_BASE) + b"\x01\x00")
    reponse = pair.cnx.attendre(client.CM_REPONDRE_ORDRE_RESEAU, pair.delai)
    if isinstance(reponse, str):
        raise RuntimeError(reponse)
    if client.lire_chaine_utf16(reponse[4][0:258], 128) == client.CLASSE_DECLENCHER_EXCEPTION:
        texte = bytes(reponse[4][262:]).decode("utf-8", "replace")
        raise RuntimeError("exception " + texte[-120:])


def ordre(pair):
    reponse = client.recuperer_proxies(pair.cnx, pair.liste, serveur_donnees.MASQUE_SERVICES, pair.delai)
    if not client.conforme(reponse, "PROXIES"):
        raise RuntimeError(reponse[:120])


def main():
    genre, port, fin = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    pair = serveur_donnees.ServeurDeDonnees(port, "SPR", "", poste="poste-" + genre, delai=600.0)
    print("PRET", flush=True)
    n = 0
    while not os.path.exists(fin) and (genre != "repos" or n < 3):
        n += 1
        if genre == "createur":
            quoi, appel, pause = "creation", lambda: creer(pair, n), 0.1
        elif genre == "repos":
            quoi, appel, pause = "repos", lambda: base_entiere(pair), 0.0
        elif n % 11 == 1:
            quoi, appel, pause = "base", lambda: base_entiere(pair), 0.5
        else:
            quoi, appel, pause = "ordre", lambda: ordre(pair), 0.5
        debut = time.monotonic()
        try:
            appel()
            print("OK %s %.6f %.6f" % (quoi, debut, time.monotonic() - debut), flush=True)
        except Exception as e:  # noqa: BLE001
            raison = " ".join(str(e).split())[:160]
            print("REFUS %s %.6f %.6f %s" % (quoi, debut, time.monotonic() - debut, raison), flush=True)
        time.sleep(pause)
    pair.fermer()


if __name__ == "__main__":
    main()
