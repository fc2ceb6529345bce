#!/usr/bin/env python3
"""The built controller against peers that bend the rules, each written from the protocol alone
(client_controleur.py, the data server of the acceptance suite): it starts the program in a
temporary data folder on free ports, with the connection loops given, plays each case and stops it
with SIGTERM.

- A login is decided for the account a peer proved: a plain user authenticates; the administrator
  gives his login to an administrator of the planning (his own renamed first); the login he then
  asks on the planning is refused, his identification being void (not authorised, wrong
  password); identified again under his new login he is still himself, with no place on the
  planning; the administrator, under the login he was given, has his.
- A peer of a planning holder's machine asks for the planning, then ends its sending side and keeps
  reading: it gets its answer before the close, the load done once the silent holder was cut, or
  refused while the holder answers (the holder kept). A peer whose order waited and that was cut
  for flooding leaves no check behind: the holder is asked again for the next peer, not cut for
  nobody.
- A plain user holding a planning of its own asks for it from six connections of its machine, each
  followed by padded calls: what passes its connection's and its account's shares is refused and
  answered in turn, none of its connections is cut, and the journal names the connection that
  holds most of its account's share; meanwhile a data server coming back from its machine for its
  own planning gets it.
- Behind one relay, a plain user fills all that the relay's address may have waiting, to the byte:
  a data server the relay carries, coming back for its planning, gets it all the same.
- An account deleted while a data server and workstations are logged in with it: they are cut, its
  planning unloaded; an administrator whose own call deletes his account is answered, then cut.
- An account changed while its connections are logged in: a data server whose password the
  administrator changes is cut (its planning unloaded) and logs in again with the new one; one
  whose account loses the data-server right is cut and no longer let in; a workstation whose
  assignment is taken away is cut; a user who changes his own password keeps the session he did it
  from, his other one is cut; a change of his login cuts that session too, and he logs in under
  the new one; a change of name or e-mail cuts nothing. Every connection cut for its account is
  told it was disconnected by the administrator before the close, and the "Sécurité" journal says
  why.
- Logins that would pass for another are refused by the user service as it will store them: a Thai
  or Tibetan mark on a Latin login, a small capital, "VVALTER" beside "WALTER", invisible
  characters; plain French logins pass.
- A workstation sends its login with an order past the cap of a peer not logged in and twenty
  calls of two kinds behind it, in one write: the login's cap holds for them and each is answered
  in its order. A peer that closes abruptly right behind its login, or half-closes there (it still
  gets its answer), leaves the controller serving.

  essai_pairs_hostiles.py PROGRAMME [--boucles N] [--delai S]

Exit status 0 when every check passed; the program's output is printed when one failed.
"""

import argparse
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
import client_controleur as client  # noqa: E402
import essai_programme_controleur as essai  # noqa: E402
from protocole_essai import (  # noqa: E402
    CM_DECONNEXION, CM_ENVOYER_ORDRE_RESEAU, CM_REPONDRE_ORDRE_RESEAU, GE_UNIQUE, GP_CLIENT, chaine_utf16, envoi_ordre_reseau,
    lire_chaine_utf16)
from protocole_essai import trame as trame_protocole  # noqa: E402

sys.path.insert(0, os.path.join(ICI, "..", "..", "recette"))
import serveur_donnees  # noqa: E402
import temoins  # noqa: E402
import vecteurs_fichier_utilisateurs as fichier_utilisateurs  # noqa: E402

SERVICE_UTILISATEUR = essai.SERVICE_UTILISATEUR
SERVICE_AFFECTATION = essai.SERVICE_AFFECTATION
SERVICE_PROFIL_SERVEUR = serveur_donnees.SERVICE_PROFIL_SERVEUR
GP_RELAIS = 5
GENRE_STANDARD = essai.GENRE_UTILISATEUR_STANDARD
REFUS_CHARGEMENT = essai.TEXTE_CHARGEMENT_AUTRE_POSTE
REFUS_ATTENTE = "trop d'ordres attendent déjà leur tour"
# The disconnection's cause a peer is told when the administrator's change cuts it.
DECONNEXION_PAR_ADMINISTRATEUR = 2
# Login statuses and answer codes.
DEMANDE_MODIF, NON_AUTORISE = 3, 6
MOT_DE_PASSE_INCORRECT, GROUPE_INCONNU = 3, 5


class Echec(Exception):
    pass


def verifier(condition, texte):
    if not condition:
        raise Echec(texte)


def coupee_par_administrateur(cnx, delai):
    """Whether the controller tells the connection it was disconnected by the administrator (a
    disconnection record: its cause byte, 7 reserved bytes, a double), then closes it."""
    trame = cnx.attendre(CM_DECONNEXION, delai)
    if isinstance(trame, str):
        return False
    donnees = trame[4]
    if len(donnees) != 16 or struct.unpack_from("<B7xd", donnees)[0] != DECONNEXION_PAR_ADMINISTRATEUR:
        return False
    return cnx.attendre_fermeture(delai) == "FERME"


def login(texte):
    return "x:" + fichier_utilisateurs.porteur(texte, essai.TAILLE_LOGIN).hex()


def creer_utilisateur(spr, login_clair, mot_de_passe, admin_potentiel=False):
    """A standard user made through the user service; its identifier."""
    resultat = spr.appeler(SERVICE_UTILISATEUR, "Creer",
                           [serveur_donnees._texte("M."), serveur_donnees._texte(login_clair.title()),
                            serveur_donnees._texte("Essai"), login(login_clair), "x:%02x" % GENRE_STANDARD])
    ident = struct.unpack_from("<I", resultat, 0)[0]
    carrier = fichier_utilisateurs.porteur(mot_de_passe, essai.TAILLE_MOT_DE_PASSE)
    spr.appeler(SERVICE_UTILISATEUR, "ModifierMotDePasse", ["c:%d" % ident, "x:" + carrier.hex()])
    spr.appeler(SERVICE_UTILISATEUR, "ModifierAdminPotentiel", ["c:%d" % ident, "x:%02x" % int(admin_potentiel)])
    return ident


def groupe_administration(spr):
    groupes = [g for g in essai.articles(spr.base()[0], "GroupeUtilisateurs") if g["Nom"] == "Administration"]
    verifier(groupes, "groupe Administration absent de la base")
    return groupes[0]["Ident"]


def poste_client(port, login_clair, mot_de_passe, delai):
    """A workstation identified and authenticated (not logged in)."""
    cnx = client.connecter(port, delai)
    for attendu, etape in (("IDENT", lambda: client.attendre_ident(cnx, delai)),
                           ("HOTE", lambda: client.echanger_hote(cnx, GP_CLIENT, 0, "poste-essai", "", delai)),
                           ("IDENTIFIE", lambda: client.identifier(cnx, login_clair, mot_de_passe, "client", 0, None,
                                                                  delai)),
                           ("AUTHENTIFIE", lambda: client.authentifier(cnx, False, delai))):
        reponse = etape()
        verifier(client.conforme(reponse, attendu), "%s : attendu %s, reçu %s" % (login_clair, attendu, reponse))
    return cnx


# --- the login of the account proved -----------------------------------------------------------


def cas_login_du_compte(port, spr, delai):
    planning = spr.creer_planning("Planning des droits", 4721)
    std = creer_utilisateur(spr, "STD", "Std!2024")
    adm = creer_utilisateur(spr, "ADM", "Adm!2024", admin_potentiel=True)
    spr.appeler(SERVICE_AFFECTATION, "Creer", ["c:%d" % planning, "c:%d" % adm, "c:%d" % groupe_administration(spr)])
    poste = poste_client(port, "STD", "Std!2024", delai)
    try:
        spr.appeler(SERVICE_UTILISATEUR, "ModifierLogin", ["c:%d" % std, login("STDX")])
        spr.appeler(SERVICE_UTILISATEUR, "ModifierLogin", ["c:%d" % adm, login("STD")])
        reponse = client.demander_login(poste, planning, DEMANDE_MODIF, delai)
        verifier(reponse == "LOGIN %d %d" % (NON_AUTORISE, MOT_DE_PASSE_INCORRECT),
                 "login après que son login fut donné à un administrateur : %s" % reponse)
        # Identified again under his new login: himself, with no place on the planning.
        for attendu, etape in (("IDENTIFIE", lambda: client.identifier(poste, "STDX", "Std!2024", "client", 0, None,
                                                                        delai)),
                               ("AUTHENTIFIE", lambda: client.authentifier(poste, False, delai))):
            reponse = etape()
            verifier(client.conforme(reponse, attendu), "nouvelle identification : attendu %s, reçu %s" % (attendu, reponse))
        reponse = client.demander_login(poste, planning, DEMANDE_MODIF, delai)
        verifier(reponse == "LOGIN %d %d" % (NON_AUTORISE, GROUPE_INCONNU), "login sous son nouveau login : %s" % reponse)
    finally:
        poste.sock.close()
    administrateur = poste_client(port, "STD", "Adm!2024", delai)
    try:
        reponse = client.demander_login(administrateur, planning, DEMANDE_MODIF, delai)
        verifier(reponse == "LOGIN 0 0", "login de l'administrateur sous le login qu'on lui a donné : %s" % reponse)
    finally:
        administrateur.sock.close()


# --- a half-closed peer, and a holder never cut for nobody ------------------------------------


def requete_chargement(serveur, planning, remplissage=0):
    """The load of a planning as a service call (padded with annex bytes nobody reads): what the
    controller keeps of it while it waits."""
    return client.requete_invocation_service(
        serveur.liste, SERVICE_PROFIL_SERVEUR, serveur.methodes["ModifierPlanningCharge"],
        client.parametres_appel(["c:%d" % planning, "c:%d" % serveur.cnx.ident, "x:01",
                                 serveur_donnees._texte(serveur.poste)]),
        bytes(remplissage))


def envoyer_chargement(serveur, planning, remplissage=0):
    """Sends the load of a planning (padded with annex bytes nobody reads) without waiting."""
    client.envoyer_ordre_services(serveur.cnx, client.CLASSE_INVOCATION_SERVICE,
                                  requete_chargement(serveur, planning, remplissage))


def emetteur(cnx):
    """The connection whose socket a peer's frames go on: its own, or its relay's."""
    return cnx.relais if isinstance(cnx, client.ConnexionPortee) else cnx


def trame_chargement(serveur, planning, remplissage=0):
    """The frame envoyer_chargement sends, made beforehand (what takes time is done before a
    deadline starts running)."""
    cnx = serveur.cnx
    return trame_protocole(CM_ENVOYER_ORDRE_RESEAU, cnx.ident, GE_UNIQUE,
                 envoi_ordre_reseau(cnx.ident, GE_UNIQUE, client.CLASSE_INVOCATION_SERVICE, 0,
                                    client.NUMERO_INTERLOCUTEUR_SERVICES, requete_chargement(serveur, planning, remplissage)),
                 emetteur(cnx).cle_session)


def repondre_ordre(cnx, donnees):
    """Answers an order of the controller as a peer that runs nothing (its class name alone)."""
    classe = lire_chaine_utf16(donnees[7:265], 128)
    if attend_reponse(donnees):
        reponse = client.chaine_binaire(classe)
        cnx.envoyer(CM_REPONDRE_ORDRE_RESEAU, chaine_utf16(classe, 128) + struct.pack("<I", len(reponse)) + reponse,
                    ident=cnx.ident)


def reponses(cnx, nombre, delai):
    """The next answers to the peer's orders (RESULTAT ... or EXCEPTION ...), answering meanwhile
    what the controller asks it; 'FERME' or 'AUCUNE' in place of those that never came."""
    recues = []
    echeance = time.monotonic() + delai
    while len(recues) < nombre:
        trame = cnx.lire(max(0.0, echeance - time.monotonic()))
        if isinstance(trame, str):
            return recues + [trame] * (nombre - len(recues))
        _format, code, _ident, _genre, donnees = trame
        if code == CM_ENVOYER_ORDRE_RESEAU:
            repondre_ordre(cnx, donnees)
        elif code == CM_REPONDRE_ORDRE_RESEAU:
            classe = lire_chaine_utf16(donnees[0:258], 128)
            taille = struct.unpack_from("<I", donnees, 258)[0]
            if classe in (client.CLASSE_INVOCATION_SERVICE, client.CLASSE_DECLENCHER_EXCEPTION):
                recues.append(client.lire_reponse_invocation(donnees[262:262 + taille]))
            else:
                recues.append("REPONSE " + classe)
    return recues


def cas_demi_fermeture(port, spr, delai):
    # The holder stays silent: cut at its deadline, the load done, the answer read before the close.
    # The holder answers: the load refused, the holder kept.
    for muet in (True, False):
        poste = "poste-demi-%s" % ("muet" if muet else "vivant")
        planning = spr.creer_planning("Planning " + poste, 4731 + int(muet))
        detenteur = serveur_donnees.ServeurDeDonnees(port, "SPR", "", poste=poste, delai=delai)
        demandeur = None
        try:
            detenteur.charger(planning)
            demandeur = serveur_donnees.ServeurDeDonnees(port, "SPR", "", poste=poste, delai=delai)
            envoyer_chargement(demandeur, planning)
            # The holder is asked: the load waits.
            verifier(client.conforme(ligne_ordre(detenteur.cnx, delai), "ORDRE"), "le détenteur n'est pas interrogé")
            demandeur.cnx.sock.shutdown(socket.SHUT_WR)
            if muet:
                resultat = client.lire_resultat(demandeur.cnx, delai)
                verifier(resultat.startswith("RESULTAT"), "chargement après une demi-fermeture, détenteur muet : %s"
                         % resultat)
                verifier(detenteur.cnx.attendre_fermeture(delai) == "FERME", "le détenteur muet n'est pas coupé")
            else:
                repondre_derniere(detenteur)
                resultat = client.lire_resultat(demandeur.cnx, delai)
                verifier(REFUS_CHARGEMENT in resultat, "chargement après une demi-fermeture, détenteur qui répond : %s"
                         % resultat)
            verifier(demandeur.cnx.attendre_fermeture(delai) == "FERME", "le pair à demi fermé n'est pas fermé")
            if not muet:
                detenteur.fichier()
        finally:
            for pair in (detenteur, demandeur):
                if pair:
                    pair.fermer()

    # A peer whose load waits floods the controller and is cut: the check it started goes with it.
    # The next peer of the machine gets a check of its own: the holder is asked again, answers, and
    # the load is refused; the holder was never cut.
    poste = "poste-inondation"
    planning = spr.creer_planning("Planning inondé", 4741)
    detenteur = serveur_donnees.ServeurDeDonnees(port, "SPR", "", poste=poste, delai=delai)
    inondeur = suivant = None
    try:
        detenteur.charger(planning)
        inondeur = serveur_donnees.ServeurDeDonnees(port, "SPR", "", poste=poste, delai=delai)
        envoyer_chargement(inondeur, planning)
        verifier(client.conforme(ligne_ordre(detenteur.cnx, delai), "ORDRE"), "le détenteur n'est pas interrogé")
        for _ in range(16):
            envoyer_chargement(inondeur, planning)
        verifier(inondeur.cnx.attendre_fermeture(delai) == "FERME", "l'inondeur n'est pas coupé")
        suivant = serveur_donnees.ServeurDeDonnees(port, "SPR", "", poste=poste, delai=delai)
        envoyer_chargement(suivant, planning)
        verifier(client.conforme(ligne_ordre(detenteur.cnx, delai), "ORDRE"),
                 "le détenteur n'est pas interrogé de nouveau pour le pair suivant")
        repondre_derniere(detenteur)
        resultat = client.lire_resultat(suivant.cnx, delai)
        verifier(REFUS_CHARGEMENT in resultat, "chargement du pair suivant : %s" % resultat)
        detenteur.fichier()
    finally:
        for pair in (detenteur, inondeur, suivant):
            if pair:
                pair.fermer()


def attend_reponse(donnees):
    """Whether an order of the controller waits for an answer (a change it broadcasts does not)."""
    serialise = donnees[277:]
    nom = struct.unpack_from("<i", serialise, 0)[0] if len(serialise) >= 4 else -1
    return nom < 0 or len(serialise) < 5 + nom or serialise[4 + nom] != 0


def ligne_ordre(cnx, delai):
    """Waits for an order of the controller that waits for an answer (the request a holder is
    checked with), kept unanswered: ORDRE <class> | FERME | AUCUNE. Broadcast changes are dropped."""
    echeance = time.monotonic() + delai
    while True:
        trame = cnx.attendre(CM_ENVOYER_ORDRE_RESEAU, max(0.0, echeance - time.monotonic()))
        if isinstance(trame, str):
            return trame
        if attend_reponse(trame[4]):
            cnx.ordre_en_attente = trame[4]
            return "ORDRE " + lire_chaine_utf16(trame[4][7:265], 128)


def repondre_derniere(serveur):
    repondre_ordre(serveur.cnx, serveur.cnx.ordre_en_attente)


# A frame the transport answers at once, whatever orders of the connection wait: its answer says
# that every frame sent before it was handled (a connection's frames are handled in order). The
# long-treatment state asked is the one in force: nothing changes.
CM_ENVOYER_TRAITEMENT_LONG, CM_REPONDRE_TRAITEMENT_LONG = 0xC0001, 0xC0002


def file_de(cnx):
    """Where a connection's frames read ahead wait to be read again."""
    return cnx.relais.en_attente[cnx.ident] if isinstance(cnx, client.ConnexionPortee) else cnx.en_attente[None]


def barrieres(connexions, delai):
    """Waits until each connection's frames sent so far were handled; what they were sent meanwhile
    (answers, the controller's requests) stays to be read, in its order."""
    for cnx in connexions:
        cnx.envoyer(CM_ENVOYER_TRAITEMENT_LONG, bytes(403))
    echeance = time.monotonic() + delai
    for cnx in connexions:
        autres = []
        while True:
            lue = cnx.lire(max(0.0, echeance - time.monotonic()))
            verifier(not isinstance(lue, str), "pas de réponse à l'état de traitement long : %s" % (lue,))
            if lue[1] == CM_REPONDRE_TRAITEMENT_LONG:
                break
            autres.append(lue)
        file_de(cnx).extendleft(reversed(autres))


def reste_ouverte(cnx, delai):
    """Whether a direct connection is still open once the frames it sent so far were handled (its
    barrier answered) rather than closed by the controller."""
    try:
        cnx.envoyer(CM_ENVOYER_TRAITEMENT_LONG, bytes(403))
    except OSError:
        return False
    lue = cnx.attendre(CM_REPONDRE_TRAITEMENT_LONG, delai)
    verifier(lue != "AUCUNE", "ni réponse à l'état de traitement long ni fermeture")
    return not isinstance(lue, str)


# --- what may wait: shares --------------------------------------------------------------------


# The plain user's orders wait for the check of its silent holder, which lasts 5 s on the
# controller: everything that must happen while it runs (filling what may wait, the data server's
# return, the holder's answer) is made beforehand and sent at once. On a machine so slow that the
# check ends first all the same (the holder cut, its planning taken by one of the plain user's
# connections), what the case is about did not happen: it is played again, on new plannings, for a
# new account from a new address, so that what the former try left waiting (its connections
# closed, maybe not yet seen gone) counts in no share of the new one.
ESSAIS_PARTS = 3


def remplir_puis_revenir(detenteur, pirates, remplissages, ancien, revenu, planning_pirate, planning_donnees, delai):
    """The pirates ask for the planning their silent holder holds, each followed by padded calls
    (the padding of each call in remplissages); once the controller handled them all, the data
    server comes back for its own planning, whose former connection is asked; then the pirates'
    holder answers. The first answer of the first pirate, or None when the holder was cut before
    it answered (its check ended first)."""
    trames = [b"".join(trame_chargement(pirate, planning_pirate, r) for r in rs) for pirate, rs in zip(pirates, remplissages)]
    retour = trame_chargement(revenu, planning_donnees)
    for pirate, octets in zip(pirates, trames):
        emetteur(pirate.cnx).envoyer_octets(octets)
    barrieres([pirate.cnx for pirate in pirates], delai)
    if not client.conforme(ligne_ordre(detenteur.cnx, delai), "ORDRE"):
        return None
    emetteur(revenu.cnx).envoyer_octets(retour)
    verifier(client.conforme(ligne_ordre(ancien.cnx, delai), "ORDRE"), "l'ancienne connexion n'est pas interrogée")
    try:
        repondre_derniere(detenteur)
    except OSError:
        return None
    if isinstance(detenteur.cnx, client.ConnexionPortee):
        # Behind the relay the pirates' orders arrived in the order they were sent: had the holder
        # been cut, the first pirate's load would have been done, the others' waiting for it.
        premiere = reponses(pirates[0].cnx, 1, delai)[0]
        return None if premiere.startswith("RESULTAT") else premiere
    # From their own connections they arrive in any order: whether the holder's answer came in time
    # is its connection's state. A barrier answered after the answer says the holder was not cut (the
    # answer, handled first, ended the check and every pirate's load is refused); closed, it was
    # cut, and whichever pirate's load came first was done.
    if not reste_ouverte(detenteur.cnx, delai):
        return None
    return reponses(pirates[0].cnx, 1, delai)[0]


def cas_parts(port, spr, delai):
    """Returns the identifiers of the flooding connections (the journal is read after the stop)."""
    for essai in range(ESSAIS_PARTS):
        resultat = essai_parts(port, spr, delai, essai)
        if resultat is not None:
            return resultat
        print("parts, essai %d : le détenteur pirate a été coupé avant de répondre ; joué de nouveau" % essai)
    raise Echec("le détenteur pirate a été coupé avant de répondre à chacun des %d essais" % ESSAIS_PARTS)


def essai_parts(port, spr, delai, essai):
    planning_pirate = spr.creer_planning("Planning du pirate %d" % essai, 4751 + 10 * essai)
    planning_donnees = spr.creer_planning("Planning du serveur %d" % essai, 4752 + 10 * essai)
    compte = "PIRATE" + "ABC"[essai]
    creer_utilisateur(spr, compte, "Pir4te!", admin_potentiel=True)
    machine_pirate = ("127.0.0.%d" % (2 + essai), 0)
    detenteur_pirate = serveur_donnees.ServeurDeDonnees(port, compte, "Pir4te!", poste="poste-pirate", delai=delai,
                                                         source=machine_pirate)
    ancien = serveur_donnees.ServeurDeDonnees(port, "SPR", "", poste="poste-donnees", delai=delai)
    pirates, revenu = [], None
    try:
        detenteur_pirate.charger(planning_pirate)
        ancien.charger(planning_donnees)
        for _ in range(6):
            pirates.append(serveur_donnees.ServeurDeDonnees(port, compte, "Pir4te!", poste="poste-pirate",
                                                            delai=delai, source=machine_pirate))
        revenu = serveur_donnees.ServeurDeDonnees(port, "SPR", "", poste="poste-donnees", delai=delai)
        # Six connections of the plain user's machine ask for its planning (held, silent), each
        # followed by padded calls: 3.6 MB fit a connection's 4 MiB, its fourth padded call not;
        # its account's 16 MiB fill at the fifth connection. The data server comes back from its
        # machine for its own planning: its first order waits for the check of its former
        # connection, which says nothing and is cut; the load is done. The plain user's holder
        # answers: its planning stays its.
        premiere = remplir_puis_revenir(detenteur_pirate, pirates, [[0] + [1200 * 1000] * 4] * len(pirates), ancien,
                                        revenu, planning_pirate, planning_donnees, delai)
        if premiere is None:
            return None
        resultat = client.lire_resultat(revenu.cnx, delai)
        verifier(resultat.startswith("RESULTAT"), "chargement du serveur revenu : %s" % resultat)
        verifier(ancien.cnx.attendre_fermeture(delai) == "FERME", "l'ancienne connexion muette n'est pas coupée")
        # Every padded call is answered, in turn: those past a share as refused; nobody is cut.
        refus = 0
        for i, pirate in enumerate(pirates):
            lues = ([premiere] + reponses(pirate.cnx, 4, delai)) if i == 0 else reponses(pirate.cnx, 5, delai)
            verifier(all(r.startswith(("RESULTAT", "EXCEPTION")) for r in lues),
                     "réponses de la connexion pirate %d : %s" % (i, [r[:120] for r in lues]))
            verifier(REFUS_CHARGEMENT in lues[0], "chargement de la connexion pirate %d : %s" % (i, lues[0][:160]))
            refus += sum(1 for r in lues if REFUS_ATTENTE in r)
            verifier(REFUS_ATTENTE in lues[4], "quatrième appel rembourré de la connexion pirate %d : %s" % (i, lues[4][:160]))
            verifier(client.conforme(client.base_publiee(pirate.cnx, delai), "LISTE"),
                     "la connexion pirate %d ne répond plus" % i)
        verifier(refus >= 7, "%d ordres refusés faute de place" % refus)
        revenu.fichier()
        return [p.cnx.ident for p in pirates], revenu.cnx.ident
    finally:
        for pair in [detenteur_pirate, ancien, revenu] + pirates:
            if pair:
                pair.fermer()


class ServeurPorte(serveur_donnees.ServeurDeDonnees):
    """A data server carried by a relay (the relay's own number for it, and the address the relay
    gives for it): its frames travel on the relay's connection."""

    def __init__(self, relais, numero, adresse, login_clair, mot_de_passe, poste, delai):
        self.delai = delai
        self.poste = poste
        cnx = client.porter(relais, numero, delai, adresse)
        if isinstance(cnx, str):
            raise Echec("pair porté %d : %s" % (numero, cnx))
        self.cnx = cnx
        # The relay, not the controller, answers a carried peer's host announce.
        client.echanger_hote(cnx, serveur_donnees.GENRE_SERVEUR, 0, poste, "", 0.2)
        for attendu, etape in (("IDENTIFIE", lambda: client.identifier(cnx, login_clair, mot_de_passe, "serveur", 0,
                                                                        None, delai)),
                               ("AUTHENTIFIE", lambda: client.authentifier(cnx, False, delai)),
                               ("LOGIN 0 0", lambda: client.demander_login(cnx, 0, serveur_donnees.STATUT_INVITE,
                                                                           delai))):
            reponse = etape()
            verifier(client.conforme(reponse, attendu), "pair porté %d : attendu %s, reçu %s" % (numero, attendu, reponse))
        liste = client.base_publiee(cnx, delai)
        verifier(client.conforme(liste, "LISTE"), "pair porté %d : %s" % (numero, liste))
        self.liste = liste.split(" ", 1)[1]
        proxies = client.recuperer_proxies(cnx, self.liste, serveur_donnees.MASQUE_SERVICES, delai)
        verifier(client.conforme(proxies, "PROXIES"), "pair porté %d : %s" % (numero, proxies))
        self.services = {}
        for proxy in proxies.split(" ")[1:]:
            service, _, reste = proxy.partition("=")
            self.services[service.upper()] = {nom: i for i, nom in enumerate(reste.partition(":")[2].split(","))}
        self.methodes = self.services.get(SERVICE_PROFIL_SERVEUR, {})

    def fermer(self):
        # The connection is its relay's.
        self.cnx.relais.portes.discard(self.cnx.ident)


def relais(port, delai, source=None):
    """A relay logged in with the super user's account (from the local address given)."""
    cnx = client.connecter(port, delai, source)
    for attendu, etape in (("IDENT", lambda: client.attendre_ident(cnx, delai)),
                           ("HOTE", lambda: client.echanger_hote(cnx, GP_RELAIS, 0, "relais-essai", "", delai)),
                           ("IDENTIFIE", lambda: client.identifier(cnx, "SPR", "", "serveur", 0, None, delai)),
                           ("AUTHENTIFIE", lambda: client.authentifier(cnx, False, delai)),
                           ("LOGIN 0 0", lambda: client.demander_login(cnx, 0, serveur_donnees.STATUT_INVITE, delai))):
        reponse = etape()
        verifier(client.conforme(reponse, attendu), "relais : attendu %s, reçu %s" % (attendu, reponse))
    return cnx


def cas_relais_parts(port, spr, delai):
    for essai in range(ESSAIS_PARTS):
        if essai_relais_parts(port, spr, delai, essai):
            return
        print("relais, essai %d : le détenteur porté a été coupé avant de répondre ; joué de nouveau" % essai)
    raise Echec("le détenteur porté a été coupé avant de répondre à chacun des %d essais" % ESSAIS_PARTS)


def essai_relais_parts(port, spr, delai, essai):
    """Behind one relay, a plain user's data servers fill all that the relay's address may have
    waiting, to the byte; a data server the same relay carries comes back for its planning (its
    former connection silent): its first order gets its turn all the same, and the load is done.
    False when the plain user's holder was cut before it could answer (played again)."""
    planning_pirate = spr.creer_planning("Planning du pirate porté %d" % essai, 4771 + 10 * essai)
    planning_donnees = spr.creer_planning("Planning du serveur porté %d" % essai, 4772 + 10 * essai)
    compte = "PORTE" + "ABC"[essai]
    creer_utilisateur(spr, compte, "P0rte!", admin_potentiel=True)
    # The relay's address is the one its peers' waiting orders count against.
    cnx = relais(port, delai, "127.0.1.%d" % (1 + essai))
    try:
        ancien = ServeurPorte(cnx, 1, "10.71.0.1", "SPR", "", "poste-porte-donnees", delai)
        ancien.charger(planning_donnees)
        detenteur = ServeurPorte(cnx, 2, "10.71.0.2", compte, "P0rte!", "poste-porte-pirate", delai)
        detenteur.charger(planning_pirate)
        pirates = [ServeurPorte(cnx, 10 + i, "10.71.0.2", compte, "P0rte!", "poste-porte-pirate", delai)
                   for i in range(5)]
        revenu = ServeurPorte(cnx, 3, "10.71.0.1", "SPR", "", "poste-porte-donnees", delai)
        # Each connection asks for the plain user's planning (held, silent), then pads: the account's
        # share, which is its address's, full to a few bytes short of the data server's load.
        part = 16 * 1024 * 1024
        reste = part - len(requete_chargement(revenu, planning_donnees)) + 1
        remplissages = [[0] for _ in pirates]
        for pirate in pirates:
            reste -= len(requete_chargement(pirate, planning_pirate))
        for pirate, rs in zip(pirates, remplissages):
            for _ in range(3):
                remplissage = min(1200 * 1000, reste - len(requete_chargement(pirate, planning_pirate)))
                if remplissage < 0:
                    break
                rs.append(remplissage)
                reste -= len(requete_chargement(pirate, planning_pirate, remplissage))
        verifier(reste == 0, "le remplissage laisse %d octets" % reste)
        premiere = remplir_puis_revenir(detenteur, pirates, remplissages, ancien, revenu, planning_pirate,
                                        planning_donnees, delai)
        if premiere is None:
            return False
        resultat = client.lire_resultat(revenu.cnx, delai)
        verifier(resultat.startswith("RESULTAT"), "chargement du serveur porté revenu : %s" % resultat)
        # Every padded call of the plain user is answered in turn.
        for i, pirate in enumerate(pirates):
            attendues = len(remplissages[i])
            lues = ([premiere] + reponses(pirate.cnx, attendues - 1, delai)) if i == 0 else reponses(pirate.cnx, attendues, delai)
            verifier(all(r.startswith(("RESULTAT", "EXCEPTION")) for r in lues),
                     "réponses du pair porté %d : %s" % (i, [r[:120] for r in lues]))
            verifier(REFUS_CHARGEMENT in lues[0], "chargement du pair porté %d : %s" % (i, lues[0][:160]))
        return True
    finally:
        cnx.sock.close()


# --- an account deleted while its connections are logged in ------------------------------------


def cas_compte_supprime(port, spr, delai):
    """A deleted account acts for nobody: its data server and a workstation of it, logged in, are
    cut (the planning unloaded); an administrator whose call deletes his own account gets its
    answer, then goes."""
    planning = spr.creer_planning("Planning d'un compte supprimé", 4761)
    serveur = creer_utilisateur(spr, "DSUPPR", "Ds!2024", admin_potentiel=True)
    utilisateur = creer_utilisateur(spr, "PSUPPR", "Ps!2024")
    admin = creer_utilisateur(spr, "ASUPPR", "As!2024", admin_potentiel=True)
    spr.appeler(SERVICE_AFFECTATION, "Creer", ["c:%d" % planning, "c:%d" % admin, "c:%d" % groupe_administration(spr)])
    donnees = serveur_donnees.ServeurDeDonnees(port, "DSUPPR", "Ds!2024", poste="poste-supprime", delai=delai)
    poste = administrateur = None
    try:
        donnees.charger(planning)
        poste = poste_client(port, "PSUPPR", "Ps!2024", delai)
        administrateur = poste_client(port, "ASUPPR", "As!2024", delai)
        for cnx, profil in ((poste, 0), (administrateur, planning)):
            reponse = client.demander_login(cnx, profil, DEMANDE_MODIF, delai)
            verifier(reponse == "LOGIN 0 0", "login avant la suppression : %s" % reponse)
        for ident in (serveur, utilisateur):
            spr.appeler(SERVICE_UTILISATEUR, "Supprimer", ["c:%d" % ident])
        verifier(coupee_par_administrateur(donnees.cnx, delai), "le serveur de données d'un compte supprimé reste")
        verifier(coupee_par_administrateur(poste, delai), "le poste d'un compte supprimé reste")
        echeance = time.monotonic() + delai
        while spr.base()[1].get(planning, (False, False))[0]:
            verifier(time.monotonic() < echeance, "le planning d'un compte supprimé reste chargé")
            time.sleep(0.05)
        resultat = client.appeler_service(administrateur, spr.liste, SERVICE_UTILISATEUR,
                                          spr.services[SERVICE_UTILISATEUR.upper()]["Supprimer"],
                                          client.parametres_appel(["c:%d" % admin]), delai)
        verifier(resultat == b"", "l'administrateur qui supprime son compte : %s" % (resultat,))
        verifier(coupee_par_administrateur(administrateur, delai), "l'administrateur sans compte reste")
    finally:
        for cnx in (donnees.cnx, poste, administrateur):
            if cnx:
                cnx.sock.close()


# --- an account changed while its connections are logged in ------------------------------------


def planning_decharge(spr, planning, delai):
    echeance = time.monotonic() + delai
    while spr.base()[1].get(planning, (False, False))[0]:
        verifier(time.monotonic() < echeance, "le planning d'une connexion coupée reste chargé")
        time.sleep(0.05)


def repond(cnx, delai):
    return client.conforme(client.base_publiee(cnx, delai), "LISTE")


def serveur_donnees_refuse(port, login_clair, mot_de_passe, delai):
    """Whether a data server that connects under that login and password is turned away."""
    try:
        serveur_donnees.ServeurDeDonnees(port, login_clair, mot_de_passe, poste="poste-change", delai=delai).fermer()
    except serveur_donnees.ErreurPair:
        return True
    return False


def cas_compte_change(port, spr, delai, journal_attendu):
    """A logged-in connection stands on what its account was at its login: the administrator
    changes a data server's password, it is cut (its planning unloaded) and logs in again with the
    new one; its account loses the data-server right, it is cut again and may no longer identify as
    one; an administrator's workstation whose assignment is taken away is cut; a user who changes his own password
    from his session keeps it, his other session is cut; a change of his name or e-mail cuts nothing,
    of his login cuts him. Each cut connection is told it was disconnected by the administrator."""
    planning = spr.creer_planning("Planning d'un compte changé", 4781)
    planning_poste = spr.creer_planning("Planning d'un poste changé", 4782)
    serveur = creer_utilisateur(spr, "DCHG", "Dc!2024", admin_potentiel=True)
    poste_droits = creer_utilisateur(spr, "PCHG", "Pc!2024", admin_potentiel=True)
    lui = creer_utilisateur(spr, "SCHG", "Sc!2024")
    spr.appeler(SERVICE_UTILISATEUR, "ModifierMDPModifiable", ["c:%d" % lui, "x:01"])
    affectation = struct.unpack_from("<I", spr.appeler(SERVICE_AFFECTATION, "Creer", [
        "c:%d" % planning_poste, "c:%d" % poste_droits, "c:%d" % groupe_administration(spr)]), 0)[0]
    connexions = []
    try:
        # The administrator sets another password: the data server is cut, its planning unloaded.
        donnees = serveur_donnees.ServeurDeDonnees(port, "DCHG", "Dc!2024", poste="poste-change", delai=delai)
        connexions.append(donnees.cnx)
        donnees.charger(planning)
        spr.appeler(SERVICE_UTILISATEUR, "ModifierMotDePasse",
                    ["c:%d" % serveur, "x:" + fichier_utilisateurs.porteur("Nv!2025", essai.TAILLE_MOT_DE_PASSE).hex()])
        verifier(coupee_par_administrateur(donnees.cnx, delai), "le serveur de données dont le mot de passe a changé reste")
        journal_attendu.append("La connexion #%d est coupée : le compte sous lequel elle s'est authentifiée (utilisateur "
                               "%d, login DCHG) a changé depuis son login (mot de passe)" % (donnees.cnx.ident, serveur))
        planning_decharge(spr, planning, delai)
        # Its former password no longer opens; the new one does, and it loads its planning again.
        verifier(serveur_donnees_refuse(port, "DCHG", "Dc!2024", delai), "l'ancien mot de passe ouvre encore une session")
        donnees = serveur_donnees.ServeurDeDonnees(port, "DCHG", "Nv!2025", poste="poste-change", delai=delai)
        connexions.append(donnees.cnx)
        donnees.charger(planning)
        verifier(spr.base()[1].get(planning, (False, False))[0], "le planning n'est pas rechargé")
        # A change no decision reads cuts nothing.
        spr.appeler(SERVICE_UTILISATEUR, "ModifierNom", ["c:%d" % serveur, serveur_donnees._texte("Renommé")])
        verifier(repond(donnees.cnx, delai), "le serveur de données dont le nom a changé ne répond plus")
        # Its account loses the data-server right: cut, and no longer let in as one.
        spr.appeler(SERVICE_UTILISATEUR, "ModifierAdminPotentiel", ["c:%d" % serveur, "x:00"])
        verifier(coupee_par_administrateur(donnees.cnx, delai), "le serveur de données privé de son droit reste")
        journal_attendu.append("(utilisateur %d, login DCHG) a changé depuis son login (droits (administrateur "
                               "potentiel, mot de passe modifiable))" % serveur)
        planning_decharge(spr, planning, delai)
        verifier(serveur_donnees_refuse(port, "DCHG", "Nv!2025", delai),
                 "un compte sans le droit se connecte encore en serveur de données")

        # A workstation logged in on its planning loses its assignment there: cut.
        poste = poste_client(port, "PCHG", "Pc!2024", delai)
        connexions.append(poste)
        reponse = client.demander_login(poste, planning_poste, DEMANDE_MODIF, delai)
        verifier(reponse == "LOGIN 0 0", "login du poste sur son planning : %s" % reponse)
        spr.appeler(SERVICE_AFFECTATION, "Supprimer", ["c:%d" % affectation])
        verifier(coupee_par_administrateur(poste, delai), "le poste privé de son affectation reste")
        journal_attendu.append("(utilisateur %d, login PCHG) a changé depuis son login (affectations aux plannings "
                               "et niveau de leurs groupes)" % poste_droits)

        # A user changes his own password from one of his sessions: that one goes on, the other goes.
        sessions = []
        for _ in range(2):
            cnx = poste_client(port, "SCHG", "Sc!2024", delai)
            connexions.append(cnx)
            reponse = client.demander_login(cnx, 0, DEMANDE_MODIF, delai)
            verifier(reponse == "LOGIN 0 0", "login de l'utilisateur : %s" % reponse)
            sessions.append(cnx)
        resultat = client.appeler_service(
            sessions[0], spr.liste, SERVICE_UTILISATEUR, spr.services[SERVICE_UTILISATEUR.upper()]["ModifierMotDePasse"],
            client.parametres_appel(["c:%d" % lui, "x:" + fichier_utilisateurs.porteur(
                "Sn!2025", essai.TAILLE_MOT_DE_PASSE).hex()]), delai)
        verifier(resultat == b"", "l'utilisateur qui change son mot de passe : %s" % (resultat,))
        verifier(coupee_par_administrateur(sessions[1], delai), "l'autre session de l'utilisateur reste")
        verifier(repond(sessions[0], delai), "la session qui a changé son mot de passe ne répond plus")
        journal_attendu.append("La connexion #%d est coupée : le compte sous lequel elle s'est authentifiée (utilisateur "
                               "%d, login SCHG) a changé depuis son login (mot de passe)" % (sessions[1].ident, lui))
        # His name and e-mail changed by the administrator: his session stays.
        spr.appeler(SERVICE_UTILISATEUR, "ModifierNom", ["c:%d" % lui, serveur_donnees._texte("Nouveaunom")])
        spr.appeler(SERVICE_UTILISATEUR, "ModifierEmail", ["c:%d" % lui, serveur_donnees._texte("schg@ecole.example")])
        verifier(repond(sessions[0], delai), "la session dont le nom et l'adresse ont changé ne répond plus")
        # His login changed by the administrator: cut, and let in under the new login alone.
        spr.appeler(SERVICE_UTILISATEUR, "ModifierLogin", ["c:%d" % lui, login("SCHGNV")])
        verifier(coupee_par_administrateur(sessions[0], delai), "la session dont le login a changé reste")
        journal_attendu.append("La connexion #%d est coupée : le compte sous lequel elle s'est authentifiée (utilisateur "
                               "%d, login SCHGNV) a changé depuis son login (login)" % (sessions[0].ident, lui))
        cnx = poste_client(port, "SCHGNV", "Sn!2025", delai)
        connexions.append(cnx)
        reponse = client.demander_login(cnx, 0, DEMANDE_MODIF, delai)
        verifier(reponse == "LOGIN 0 0", "login sous le nouveau login : %s" % reponse)
    finally:
        for cnx in connexions:
            cnx.sock.close()


# --- logins that would pass for another --------------------------------------------------------


def cas_logins(spr):
    creer_utilisateur(spr, "WALTER", "w")
    creer_utilisateur(spr, "ALICE", "a")
    creer_utilisateur(spr, "VWALLACE", "v")
    zoe = creer_utilisateur(spr, "ZOE", "z")
    refuses = [("MARTIN\u0e31", "U+0E31"), ("BERNARD\u0f84", "U+0F84"), ("\u1d00DMIN", "U+1D00"),
               ("vvalter", "WALTER"), ("ALI\U00016fe4CE", "U+16FE4"), ("ALI\U0001d159CE", "U+1D159"),
               ("  \u1d00lice ", "ALICE"), ("wvallace", "VWALLACE")]
    for texte, motif in refuses:
        for methode, parametres in (("Creer", [serveur_donnees._texte("M."), serveur_donnees._texte("Sosie"),
                                               serveur_donnees._texte("Un"), login(texte), "x:%02x" % GENRE_STANDARD]),
                                    ("ModifierLogin", ["c:%d" % zoe, login(texte)])):
            try:
                spr.appeler(SERVICE_UTILISATEUR, methode, parametres)
                raise Echec("%s accepté pour %r" % (methode, texte))
            except serveur_donnees.ErreurPair as e:
                verifier(motif in str(e) and "identifiant de connexion" in str(e),
                         "%s de %r : %s" % (methode, texte, e))
    for texte in ("ÉLODIE", "D'ARTAGNAN", "JEAN-PIERRE2", "FRANÇOISE"):
        creer_utilisateur(spr, texte, "x")
    logins = {fichier_utilisateurs.lire_porteur(bytes.fromhex(u["LoginUtilisateurHexa"]))
              for u in essai.articles(spr.base()[0], "Utilisateur")}
    verifier({"WALTER", "ALICE", "ÉLODIE", "D'ARTAGNAN", "JEAN-PIERRE2", "FRANÇOISE"} <= logins,
             "logins de la base : %s" % sorted(logins))
    verifier(not any(m in "".join(logins) for m in ("\u0e31", "\u0f84", "\u1d00", "VVALTER", "\U00016fe4")),
             "un login refusé est dans la base : %s" % sorted(logins))


# --- orders right behind the login --------------------------------------------------------------


def en_un_envoi(cnx, envois):
    """Runs the sends of ENVOIS, the frames gathered into one write (one segment on loopback)."""
    trames = []
    envoyer_octets = cnx.envoyer_octets
    cnx.envoyer_octets = lambda donnees, jusqua=None: trames.append(donnees) or len(donnees)
    try:
        for envoi in envois:
            envoi()
    finally:
        cnx.envoyer_octets = envoyer_octets
    cnx.sock.sendall(b"".join(trames))


def appel_services(cnx, liste, service, parametres, annexe=b""):
    return lambda: client.envoyer_ordre_services(
        cnx, client.CLASSE_INVOCATION_SERVICE,
        client.requete_invocation_service(liste, service, client.METHODE_UNIQUE, parametres, annexe))


def cas_ordres_derriere_login(port, delai):
    """A workstation sends its login, an order past the cap of a peer not logged in and calls of
    two kinds in turn in one write: the login's cap is in force for the frames behind it, and each
    call is answered, in its order. Another one closes abruptly right behind its login, and a third
    one half-closes there: it still gets its answer."""
    autre = client.connecter(port, delai)
    with autre.sock:
        for attendu, reponse in client.login_complet(autre, "SPR", "", delai):
            verifier(client.conforme(reponse, attendu), "login : attendu %s, reçu %s" % (attendu, reponse))
        guid = client.base_publiee(autre, delai)
        verifier(guid.startswith("LISTE "), "base publiée : %s" % guid)
    cnx = poste_client(port, "SPR", "", delai)
    with cnx.sock:
        liste = client.LISTE_PAR_DEFAUT
        appels = [lambda: cnx.envoyer(client.CM_DEMANDER_LOGIN, struct.pack("<IB3x", 0, 3)),
                  appel_services(cnx, liste, client.SERVICE_BASE_PUBLIEE, b"", bytes(100 * 1024))]
        for i in range(20):
            appels.append(appel_services(cnx, liste, client.SERVICE_BASE_PUBLIEE, b"") if i % 2 else
                          appel_services(cnx, guid[6:], client.SERVICE_GESTION_PROXIES, struct.pack("<I", 16)))
        en_un_envoi(cnx, appels)
        reponse = cnx.attendre(client.CM_REPONDRE_LOGIN, delai)
        verifier(not isinstance(reponse, str) and reponse[4] == b"\0\0", "login suivi d'ordres : %s" % (reponse,))
        # The oversized call decodes (its service refuses what it does not expect).
        reponse = client.lire_resultat(cnx, delai)
        verifier(reponse.startswith(("RESULTAT ", "EXCEPTION ")), "ordre de 100 Kio derrière le login : %s" % reponse)
        # The published base answers a GUID (16 bytes, 32 hexadecimal digits), the proxies more.
        for i in range(20):
            reponse = client.lire_resultat(cnx, delai)
            attendu = "base publiée" if i % 2 else "proxies"
            verifier(reponse.startswith("RESULTAT ") and (len(reponse) == len("RESULTAT ") + 32) == bool(i % 2),
                     "appel %d derrière le login (%s attendu) : %s" % (i, attendu, reponse[:80]))
    for mode in ("coupe", "demi"):
        cnx = poste_client(port, "SPR", "", delai)
        with cnx.sock:
            cnx.envoyer(client.CM_DEMANDER_LOGIN, struct.pack("<IB3x", 0, 3))
            if mode == "coupe":
                cnx.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                continue
            cnx.sock.shutdown(socket.SHUT_WR)
            reponse = cnx.attendre(client.CM_REPONDRE_LOGIN, delai)
            verifier(not isinstance(reponse, str), "login puis demi-fermeture : %s" % (reponse,))
    # Still served.
    cnx = poste_client(port, "SPR", "", delai)
    with cnx.sock:
        verifier(client.demander_login(cnx, 0, 3, delai) == "LOGIN 0 0", "login après les coupures")


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("programme")
    arguments.add_argument("--boucles", type=int, default=None)
    arguments.add_argument("--delai", type=float, default=60.0)
    options = arguments.parse_args()
    echecs = []
    with tempfile.TemporaryDirectory(prefix="essai-pairs-hostiles-") as racine:
        processus = subprocess.Popen([options.programme], env=essai.environnement(racine, 0, 0, options.boucles),
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        sortie = essai.Sortie(processus.stdout)
        pirates = revenu = None
        journal = []
        # Lines the journal must hold after the stop.
        journal_attendu = []
        try:
            echeance = time.monotonic() + options.delai
            ports = None
            while True:
                if sortie.contient("Application démarrée".encode()):
                    ports = essai.ports_du_programme(processus.pid)
                    if ports is not None and essai.port_ouvert(ports[0]):
                        break
                if processus.poll() is not None or time.monotonic() > echeance:
                    raise Echec("le programme n'a pas démarré son serveur")
                time.sleep(0.2)
            port = ports[0]
            delai = 20.0
            spr = serveur_donnees.ServeurDeDonnees(port, "SPR", "", poste="poste-administration", delai=delai)
            try:
                for nom, cas in (("login du compte prouvé", lambda: cas_login_du_compte(port, spr, delai)),
                                 ("compte supprimé", lambda: cas_compte_supprime(port, spr, delai)),
                                 ("compte changé", lambda: cas_compte_change(port, spr, delai, journal_attendu)),
                                 ("demi-fermeture", lambda: cas_demi_fermeture(port, spr, delai)),
                                 ("relais", lambda: cas_relais_parts(port, spr, delai)),
                                 ("logins", lambda: cas_logins(spr)),
                                 ("ordres derrière le login", lambda: cas_ordres_derriere_login(port, delai))):
                    try:
                        cas()
                    except (Echec, serveur_donnees.ErreurPair, OSError, ValueError, struct.error, KeyError) as e:
                        echecs.append("%s : %s: %s" % (nom, type(e).__name__, e))
                try:
                    pirates, revenu = cas_parts(port, spr, delai)
                except (Echec, serveur_donnees.ErreurPair, OSError, ValueError, struct.error, KeyError) as e:
                    echecs.append("parts : %s: %s" % (type(e).__name__, e))
            finally:
                spr.fermer()
        except Echec as e:
            echecs.append(str(e))
        finally:
            essai.arreter_sur_sigterm(processus, sortie, echecs)
        journal = temoins.evenements([os.path.join(racine, "programme", "appdata")])
        for attendu in journal_attendu:
            if not any(attendu in e[3] and e[1] == "Sécurité" for e in journal):
                echecs.append("le journal (« Sécurité ») ne dit pas : %s" % attendu)
        if pirates is not None:
            # The journal names the plain user's connections for the refusals, with the one that
            # holds most of its account's share, and cuts nobody for its orders.
            textes = [e[3] for e in temoins.evenements([os.path.join(racine, "programme", "appdata")])]
            refus = [t for t in textes if "refusé sur la connexion #" in t and "ordres en attente" in t]
            if not any("de son compte" in t and any("la connexion #%d en tient le plus" % p in t for p in pirates)
                       for t in refus):
                echecs.append("le journal ne nomme pas la connexion qui remplit la part du compte : %s" % refus)
            if any(("#%d " % revenu) in t or t.endswith("#%d" % revenu) for t in refus):
                echecs.append("le journal met en cause le serveur revenu : %s" % refus)
            coupees = [t for t in textes if "a envoyé plus d'ordres" in t and
                       any("La connexion #%d " % c in t for c in pirates + [revenu])]
            if coupees:
                echecs.append("une connexion a été coupée pour ses ordres en attente : %s" % coupees)
    if echecs:
        for e in echecs:
            print("ÉCHEC :", e)
        print(sortie.texte.decode("utf-8", "replace"))
        for e in journal[-40:]:
            print("journal :", e[1], e[3])
        return 1
    print("OK : pairs hostiles (%s boucles)" % ("défaut" if options.boucles is None else options.boucles))
    return 0


if __name__ == "__main__":
    sys.exit(main())
