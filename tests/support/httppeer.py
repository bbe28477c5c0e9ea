#!/usr/bin/python3
"""A small HTTP(S) server for the download client's tests.

Listens on 127.0.0.1 (port 0 unless --port), prints "PORT <n>" and then one line per request:
"REQUEST <method> <path> auth=<yes|no>". Exits after --lifetime seconds at the latest.

Paths:
  /redirect?to=URL   302 to URL
  /loop              302 to itself, for ever
  /auth              401 with a Basic challenge unless the credentials are --user/--password;
                     then 200 with the body "authorised"
  /proxyauth         407 with a Basic challenge, always
  /zero              200 with a body holding a zero byte: "abc\\0def"
  /echo              200 with the method, the Accept, X-Test and User-Agent headers and the
                     request body, one per line
  /slow              accepts and answers nothing until the client gives up
  /status/N          status N with the body "status N"
  /file/NAME         the file NAME of --root
"""
import argparse
import base64
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--user", default="user")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--root", default=".")
    parser.add_argument("--lifetime", type=float, default=120.0)
    args = parser.parse_args()
    expected = "Basic " + base64.b64encode(f"{args.user}:{args.password}".encode()).decode()
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def reply(self, status, body=b"", headers=()):
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            authorised = self.headers.get("Authorization") == expected
            with lock:
                print(f"REQUEST {self.command} {self.path} auth={'yes' if authorised else 'no'}", flush=True)
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query)
            path = url.path
            if path == "/redirect":
                self.reply(302, b"moved", [("Location", query["to"][0])])
            elif path == "/loop":
                self.reply(302, b"again", [("Location", "/loop")])
            elif path == "/auth":
                if authorised:
                    self.reply(200, b"authorised")
                else:
                    self.reply(401, b"challenge body", [("WWW-Authenticate", 'Basic realm="orv"')])
            elif path == "/proxyauth":
                self.reply(407, b"proxy challenge", [("Proxy-Authenticate", 'Basic realm="orv"')])
            elif path == "/zero":
                self.reply(200, b"abc\0def")
            elif path == "/echo":
                lines = [self.command, self.headers.get("Accept", ""), self.headers.get("X-Test", ""),
                         self.headers.get("User-Agent", "")]
                self.reply(200, "\n".join(lines).encode() + b"\n" + body)
            elif path == "/slow":
                time.sleep(args.lifetime)
            elif path.startswith("/status/"):
                code = int(path[len("/status/"):])
                self.reply(code, f"status {code}".encode())
            elif path.startswith("/file/"):
                name = os.path.basename(path[len("/file/"):])
                try:
                    with open(os.path.join(args.root, name), "rb") as f:
                        self.reply(200, f.read())
                except OSError:
                    self.reply(404, b"no such file")
            else:
                self.reply(404, b"unknown path")

        do_GET = do_POST = do_PUT = do_HEAD = do_DELETE = handle_any

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"PORT {server.server_address[1]}", flush=True)
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
