#!/usr/bin/env python3
"""A stand-in of the SMS service on loopback for the client's tests.

Each request is recorded in <dir>/NNN.json (request line, headers, raw body in hex, the XML after
unscrambling). The answers come from <dir>/reponses.json, a list read at each request: entry n
answers request n (the last one answers the rest); each entry has "statut" (HTTP status), and
either "xml" (a plain document, scrambled here) or "brut" (bytes sent as they are, latin-1).
The scrambler is written here from its description, not from the program's code.
"""
import argparse
import http.server
import json
import os
import sys
import threading


def brouiller(octets, graine, mult, incr):
    s = graine
    sortie = bytearray(b"xml=")
    for p in octets:
        c = p ^ (s >> 8)
        sortie.append(c)
        s = (((s + c) & 0xFFFF) * mult + incr) & 0xFFFF
    return bytes(sortie)


def debrouiller(octets, graine, mult, incr):
    if len(octets) < 4 or octets[:4] != b"xml=":
        raise ValueError("no xml= prefix")
    s = graine
    sortie = bytearray()
    for c in octets[4:]:
        sortie.append(c ^ (s >> 8))
        s = (((s + c) & 0xFFFF) * mult + incr) & 0xFFFF
    return bytes(sortie)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--dir", required=True)
    a.add_argument("--constantes", required=True)  # "graine,mult,incr"
    a.add_argument("--cert")
    a.add_argument("--key")
    args = a.parse_args()
    graine, mult, incr = (int(v, 0) for v in args.constantes.split(","))
    compteur = [0]
    verrou = threading.Lock()

    class Gestion(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *a):
            pass

        def do_POST(self):
            longueur = int(self.headers.get("Content-Length", "0"))
            corps = self.rfile.read(longueur)
            with verrou:
                compteur[0] += 1
                n = compteur[0]
            try:
                xml = debrouiller(corps, graine, mult, incr).decode("latin-1")
            except ValueError:
                xml = None
            with open(os.path.join(args.dir, "%03d.json" % n), "w") as f:
                json.dump({"ligne": self.requestline, "entetes": [[k, v] for k, v in self.headers.items()],
                           "corps": corps.hex(), "xml": xml}, f)
            with open(os.path.join(args.dir, "reponses.json")) as f:
                reponses = json.load(f)
            r = reponses[min(n, len(reponses)) - 1]
            if "brut" in r:
                donnees = r["brut"].encode("latin-1")
            else:
                donnees = brouiller(r["xml"].encode("latin-1"), graine, mult, incr)
            self.send_response_only(r.get("statut", 200))
            self.send_header("Content-Length", str(len(donnees)))
            self.end_headers()
            self.wfile.write(donnees)

    serveur = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Gestion)
    if args.cert:
        import ssl
        contexte = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        contexte.load_cert_chain(args.cert, args.key)
        serveur.socket = contexte.wrap_socket(serveur.socket, server_side=True)
    print("READY %d" % serveur.server_address[1], flush=True)
    threading.Thread(target=serveur.serve_forever, daemon=True).start()
    sys.stdin.read()  # ends when the test closes the pipe
    serveur.shutdown()


if __name__ == "__main__":
    main()
