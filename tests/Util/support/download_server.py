#!/usr/bin/env python3
"""HTTP server on 127.0.0.1 for the download tests. Prints "PORT <n>" once it listens.

Routes:
  /files/<name>             the file <root>/<name> (404 when missing)
  /status/<code>            that status with a short error page
  /big/<bytes>/<name>       <bytes> bytes streamed in 1 MiB blocks: block k starts with k as
                            8 little-endian bytes, the rest of every block is the same pattern
  /stall/<name>             headers for 1000000 bytes, 10 bytes, then silence
  /redirect/<path>          302 to http://127.0.0.1:<port>/<path>
  /redirect-away            302 to http://10.255.255.1/x
  /catalogue                a small JSON answer (the connectivity probe)
  /oversize/<bytes>/<name>  <bytes> bytes (to test a size larger than expected)
"""
import http.server
import os
import socketserver
import struct
import sys
import time

ROOT = sys.argv[1]
BLOCK = 1 << 20
PATTERN = bytes(((i * 7 + 13) % 251) for i in range(BLOCK))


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
        parts = self.path.split("?")[0].split("/")[1:]
        try:
            if parts[0] == "files":
                path = os.path.join(ROOT, parts[1])
                if not os.path.isfile(path):
                    return self.send_body(404, b"<html>not found</html>", "text/html")
                with open(path, "rb") as f:
                    return self.send_body(200, f.read())
            if parts[0] == "status":
                return self.send_body(int(parts[1]), b"<html>error page</html>", "text/html")
            if parts[0] in ("big", "oversize"):
                total = int(parts[1])
                self.send_response(200)
                self.send_header("Content-Length", str(total))
                self.end_headers()
                sent = 0
                index = 0
                while sent < total:
                    block = struct.pack("<Q", index) + PATTERN[8:]
                    chunk = block[: min(BLOCK, total - sent)]
                    self.wfile.write(chunk)
                    sent += len(chunk)
                    index += 1
                return
            if parts[0] == "stall":
                self.send_response(200)
                self.send_header("Content-Length", "1000000")
                self.end_headers()
                self.wfile.write(b"0123456789")
                self.wfile.flush()
                time.sleep(120)
                return
            if parts[0] == "redirect":
                self.send_response(302)
                self.send_header("Location", "http://127.0.0.1:%d/%s" % (self.server.server_address[1], "/".join(parts[1:])))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if parts[0] == "redirect-away":
                self.send_response(302)
                self.send_header("Location", "http://10.255.255.1/x")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if parts[0] == "catalogue":
                return self.send_body(200, b'{"list":[]}', "application/json")
        except (BrokenPipeError, ConnectionResetError):
            return
        self.send_body(404, b"<html>not found</html>", "text/html")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
