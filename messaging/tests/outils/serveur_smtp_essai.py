#!/usr/bin/python3
"""A real SMTP server on loopback for the tests of the mail client.

serveur_smtp_essai.py --mode {starttls|implicit|implicitstarttls|plain|plainauth|helo} --dir D
Makes D/cert.pem and D/key.pem with openssl (CN and names localhost / 127.0.0.1), starts aiosmtpd
on a free port of 127.0.0.1, prints "READY <port>" and stops at the end of its standard input.
Every command is appended to D/commandes.txt ("VERB tls=0|1"), every authentication attempt to
D/auth.txt, and every mail received to D/NNN.eml (the bytes after dot-unstuffing) with D/NNN.json
(sender, recipients, TLS). Recipients beginning with "refuse" are answered 550; the login "user"
with the password "s3cret" is accepted, and the login "élève" with the password "motdepassé", both
in UTF-8.
"""
import argparse
import json
import os
import socket
import ssl
import subprocess
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult

p = argparse.ArgumentParser()
p.add_argument("--mode", required=True, choices=["starttls", "implicit", "implicitstarttls", "plain", "plainauth", "helo"])
p.add_argument("--dir", required=True)
args = p.parse_args()
D = args.dir
cert, key = os.path.join(D, "cert.pem"), os.path.join(D, "key.pem")
if not os.path.exists(cert):
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def journal(nom, ligne):
    with open(os.path.join(D, nom), "a") as f:
        f.write(ligne + "\n")


def tls_actif(session):
    return args.mode.startswith("implicit") or session.ssl is not None


class Gestionnaire:
    def __init__(self):
        self.numero = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refuse"):
            return "550 5.1.1 unknown"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.numero += 1
        base = os.path.join(D, "%03d" % self.numero)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos, "tls": tls_actif(session)}, f)
        return "250 OK queued"


def authentifier(server, session, envelope, mechanism, data):
    comptes = {b"user": b"s3cret", "élève".encode("utf-8"): "motdepassé".encode("utf-8")}
    ok = mechanism == "LOGIN" and data.login in comptes and comptes[data.login] == data.password
    journal("auth.txt", "%s tls=%d ok=%d" % (mechanism, tls_actif(session), ok))
    return AuthResult(success=ok, handled=False)


class SMTPJournalise(SMTP):
    pass


for verbe in ["HELO", "EHLO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "RSET", "QUIT", "NOOP"]:
    def faire(verbe):
        origine = getattr(SMTP, "smtp_" + verbe)

        async def methode(self, arg):
            journal("commandes.txt", "%s tls=%d" % (verbe, tls_actif(self.session)))
            return await origine(self, arg)
        return methode
    setattr(SMTPJournalise, "smtp_" + verbe, faire(verbe))


class ControleurJournalise(Controller):
    def factory(self):
        return SMTPJournalise(self.handler, **self.SMTP_kwargs)


ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)
s = socket.socket()
s.bind(("127.0.0.1", 0))
port = s.getsockname()[1]
s.close()
options = dict(hostname="127.0.0.1", port=port, authenticator=authentifier)
if args.mode != "helo":
    options["ident"] = "ESMTP essai"
if args.mode == "starttls":
    options.update(tls_context=ctx, require_starttls=True, auth_require_tls=True)
elif args.mode == "implicit":
    options.update(ssl_context=ctx, auth_require_tls=False)
elif args.mode == "implicitstarttls":
    # TLS from the first byte, and STARTTLS offered all the same.
    options.update(ssl_context=ctx, tls_context=ctx, auth_require_tls=False)
elif args.mode == "plainauth":
    options.update(auth_require_tls=False)
else:
    options.update(auth_require_tls=True)
c = ControleurJournalise(Gestionnaire(), **options)
c.start()
print("READY %d" % port, flush=True)
sys.stdin.read()
c.stop()
