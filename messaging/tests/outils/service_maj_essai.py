#!/usr/bin/env python3
"""A stand-in of the update web service on loopback.

POST (any path): records the body in <dir>/demande.xml and answers <dir>/reponse_soap.xml with the
status in <dir>/statut_soap (200 when absent). GET /<name>: the file <dir>/<name>, 404 when absent.
"""
import argparse
import http.server
import os
import sys
import threading

a = argparse.ArgumentParser()
a.add_argument("--dir", required=True)
args = a.parse_args()


class Gestion(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a):
        pass

    def repondre(self, statut, donnees, type_="application/octet-stream"):
        self.send_response(statut)
        self.send_header("Content-Type", type_)
        self.send_header("Content-Length", str(len(donnees)))
        self.end_headers()
        self.wfile.write(donnees)

    def do_POST(self):
        corps = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(os.path.join(args.dir, "demande.xml"), "wb") as f:
            f.write(corps)
        with open(os.path.join(args.dir, "soapaction.txt"), "w") as f:
            f.write(self.headers.get("SOAPAction", ""))
        statut = 200
        if os.path.exists(os.path.join(args.dir, "statut_soap")):
            statut = int(open(os.path.join(args.dir, "statut_soap")).read())
        self.repondre(statut, open(os.path.join(args.dir, "reponse_soap.xml"), "rb").read(), "text/xml")

    def do_GET(self):
        chemin = os.path.join(args.dir, "fichiers", os.path.basename(self.path))
        if not os.path.isfile(chemin):
            self.repondre(404, b"absent")
            return
        self.repondre(200, open(chemin, "rb").read())


serveur = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Gestion)
print("READY %d" % serveur.server_address[1], flush=True)
threading.Thread(target=serveur.serve_forever, daemon=True).start()
sys.stdin.read()
serveur.shutdown()
