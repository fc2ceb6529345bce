#!/usr/bin/python3
"""Golden bytes of orders on the wire (binary formatter, UTF-8), built with struct only.

Prints one line per vector: its name, a blank, then its bytes in lower-case hexadecimal. The order
tests write the same orders under the same names and compare the bytes.

Layouts:
- string: 32-bit little-endian byte count, then the UTF-8 bytes;
- object: its class name in upper case as a string ("NIL" for none), then its content;
- parameter in complete form: a zero byte, its name, its ownership byte, a 32-bit zero, its value;
- request: class name, the synchronous-now byte, then the parameters the request carries;
- response: class name, then the parameters the response carries (by default the result alone).
"""

import struct
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from octets_essai import booleen, cardinal, chaine, publier, v, vecteurs  # noqa: E402

def objet(nom_classe, contenu=b""):
    return chaine(nom_classe.upper()) + contenu


NIL = chaine("NIL")


def parametre(nom, valeur, liberer=False):
    return b"\x00" + chaine(nom) + booleen(liberer) + struct.pack("<i", 0) + valeur


def erreur(message, sous_resultats=()):
    contenu = struct.pack("<i", len(sous_resultats)) + b"".join(sous_resultats) + chaine(message)
    return objet("TErreur", contenu)


def resultat_traiter(valeur=NIL):
    return parametre("ResultatTraiter", valeur)


def requete(nom_classe, synchrone, *parametres):
    return objet(nom_classe, booleen(synchrone) + b"".join(parametres))


def reponse(nom_classe, *parametres):
    return objet(nom_classe, b"".join(parametres))


# --- The test order: seven letters, one Cardinal "X" after the result -------------------------
X5 = parametre("X", cardinal(5))
v("ordre7_requete_synchrone", requete("TOrdreA", True, X5))
v("ordre7_requete_asynchrone", requete("TOrdreA", False, X5))
v("ordre7_reponse_nil", reponse("TOrdreA", resultat_traiter()))
v("ordre7_reponse_erreur_x", reponse("TOrdreA", resultat_traiter(erreur("x"))))
v("ordre7_reponse_erreur_arbre",
  reponse("TOrdreA", resultat_traiter(erreur("", [erreur("a"), erreur("é")]))))

# --- The connection-number order --------------------------------------------------------------
v("identifiant_connexion_requete", requete("TOrdreIdentifiantConnexion", True))
v("identifiant_connexion_reponse_42",
  reponse("TOrdreIdentifiantConnexion", resultat_traiter(), parametre("IdentifiantConnexion", cardinal(42))))
v("identifiant_connexion_reponse_max",
  reponse("TOrdreIdentifiantConnexion", resultat_traiter(),
          parametre("IdentifiantConnexion", cardinal(0xFFFFFFFF))))

# --- Composites: the order's request, a count, each sub-order in request form ------------------
# (TOrdreB: another seven-letter order with one Cardinal "X"; sub-orders are not being run, so
# their synchronous-now flag is 0; the second composite is always synchronous, which its own flag
# says even when it is sent without waiting.)
v("notifications_vide_requete", requete("TNotificationsReseau", False) + struct.pack("<i", 0))
v("composee_deux_requete",
  requete("TCommandeReseauComposee", True) + struct.pack("<i", 2)
  + requete("TOrdreB", False, X5) + requete("TOrdreIdentifiantConnexion", False))
# The response of a composite holds its class name alone, whatever its result.
v("composee_reponse", reponse("TCommandeReseauComposee"))
v("notifications_reponse", reponse("TNotificationsReseau"))

# --- The modification command: the order's request, then the data object's name --------------
v("modification_requete", requete("TModificationEssai", False) + chaine("Utilisateurs"))
v("modification_reponse", reponse("TModificationEssai", resultat_traiter()))
# The journal forms: current, older with a format text and a Boolean, older with a Boolean.
v("modification_journal", chaine("Utilisateurs"))
v("modification_journal_plus_format", chaine("FormatQuelconque") + booleen(True) + chaine("Utilisateurs"))
v("modification_journal_avant_article", booleen(True) + chaine("Utilisateurs"))

# --- The exception order: the order's content, then the exception as an object ----------------
v("exception_reponse_simple",
  reponse("TOrdreDeclencherException", resultat_traiter()) + objet("EExceptionSerialisable", chaine("boum")))
v("exception_requete_simple",
  requete("TOrdreDeclencherException", False) + objet("EExceptionSerialisable", chaine("boum")))
v("exception_reponse_resultat",
  reponse("TOrdreDeclencherException", resultat_traiter())
  + objet("EResultat", chaine("refus") + erreur("refus")))
v("exception_reponse_arret_serveur",
  reponse("TOrdreDeclencherException", resultat_traiter())
  + objet("EExceptionArretServeurNecessaire", chaine("arrêt") + erreur("arrêt")))

publier()
