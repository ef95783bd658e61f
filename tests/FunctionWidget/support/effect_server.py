#!/usr/bin/env python3
"""HTTP server on 127.0.0.1 for the effect download tests: effect_server.py ROOT.
Prints "PORT <n>" once it listens.

  /stall/...   headers for 1000000 bytes, 10 bytes, then silence (a download that hangs)
  /<path>      the file ROOT/<path> (404 when missing or outside ROOT)
"""
import http.server
import os
import socketserver
import sys
import time

ROOT = os.path.realpath(sys.argv[1])


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, ctype="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?")[0]
        try:
            if path.startswith("/stall/"):
                self.send_response(200)
                self.send_header("Content-Length", "1000000")
                self.end_headers()
                self.wfile.write(b"0123456789")
                self.wfile.flush()
                time.sleep(120)
                return
            full = os.path.realpath(os.path.join(ROOT, path.lstrip("/")))
            if not full.startswith(ROOT + os.sep) or not os.path.isfile(full):
                return self.send_body(404, b"<html>not found</html>", "text/html")
            with open(full, "rb") as f:
                return self.send_body(200, f.read())
        except (BrokenPipeError, ConnectionResetError):
            return


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    # socketserver's own bind: http.server's would look the host name up (slow without DNS).
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
