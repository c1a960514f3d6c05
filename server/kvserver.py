#!/usr/bin/env python3
"""The project web server for the demo and the tests, on loopback only.

Serves files from one or more document roots (the first root holding a path wins) to
plain requests ("GET /path") and to proxy-form requests ("GET http://kelvarra.cz/path"),
so the launcher reaches it through http_proxy. Every request line goes to the log file.

Control requests on the server's own address make chosen paths fail for tests:
  GET /__control/fail?path=/client/aktualizace.txt&mode=<mode>
  GET /__control/reset
Modes, as a hostile or broken server behaves:
  404, 500  that error status
  stall     holds the connection without an answer
  cut       sends the headers and half of the body, then closes
  trickle   an endless body at 10 bytes a second (slower than any download allows)
  drip      an endless body at about 16 KiB a second (fast enough, but never done)
  endless   an endless body as fast as it goes
  slow      the file itself, with its length, at 16 KiB a second (a slow but honest site)
  loop      redirects to itself, for ever
The endless answers and stalls go on until the client leaves, a reset or shutdown.
"""

import argparse
import itertools
import mimetypes
import os
import posixpath
import shutil
import socket
import sys
import threading
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote, urlsplit

SERVED_HOSTS = {"kelvarra.cz", "www.kelvarra.cz", "127.0.0.1", "localhost"}
CHUNK = 1 << 20
FAIL_MODES = {"404", "500", "stall", "cut", "trickle", "drip", "endless", "slow", "loop"}
# Endless bodies: (bytes per piece, seconds between pieces).
STREAMS = {"trickle": (1, 0.1), "drip": (2048, 0.125), "endless": (CHUNK, 0)}
# A file sent slowly: (bytes per piece, seconds between pieces).
SLOW = (2048, 0.125)

TYPES = {
    ".php": "text/html; charset=utf-8",
    ".html": "text/html; charset=utf-8",
    ".htm": "text/html; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".exe": "application/octet-stream",
    ".minisig": "text/plain; charset=utf-8",
}


class Failures:
    """Paths told to fail, shared by all request threads."""

    def __init__(self):
        self._lock = threading.Lock()
        self._modes = {}
        self._release = threading.Event()

    def set(self, path, mode):
        with self._lock:
            self._modes[path] = mode

    def mode(self, path):
        with self._lock:
            return self._modes.get(path)

    def release_event(self):
        with self._lock:
            return self._release

    def reset(self):
        with self._lock:
            self._modes.clear()
            released, self._release = self._release, threading.Event()
        released.set()


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, docroots, log_path):
        super().__init__(address, Handler)
        self.docroots = docroots
        self.failures = Failures()
        self.shutting_down = threading.Event()
        self._log_lock = threading.Lock()
        self._log = open(log_path, "a", encoding="utf-8") if log_path else None

    def log_line(self, line):
        if self._log is None:
            return
        with self._log_lock:
            self._log.write(line + "\n")
            self._log.flush()

    def resolve(self, path):
        """(file, whether the path named a folder) or (None, False); folders serve their index."""
        clean = posixpath.normpath(unquote(path))
        parts = [p for p in clean.split("/") if p not in ("", ".")]
        if ".." in parts:
            return None, False
        for root in self.docroots:
            candidate = os.path.join(root, *parts)
            if os.path.isdir(candidate):
                for index in ("index.php", "index.html"):
                    if os.path.isfile(os.path.join(candidate, index)):
                        return os.path.join(candidate, index), True
                continue
            if os.path.isfile(candidate):
                return candidate, False
        return None, False


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "kvserver/1.0"

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def answer(self, with_body):
        self.server.log_line(self.requestline)
        target = urlsplit(self.path)
        proxied = bool(target.scheme)
        if proxied and (target.hostname or "").lower() not in SERVED_HOSTS:
            self.send_text(HTTPStatus.BAD_GATEWAY, "This server proxies no other host.\n", with_body)
            return
        path = target.path or "/"
        if not proxied and path.startswith("/__control/"):
            self.control(path, parse_qs(target.query))
            return

        mode = self.server.failures.mode(path)
        if mode == "404":
            self.send_text(HTTPStatus.NOT_FOUND, "Not found\n", with_body)
            return
        if mode == "500":
            self.send_text(HTTPStatus.INTERNAL_SERVER_ERROR, "Server error\n", with_body)
            return
        if mode == "stall":
            self.stall()
            return
        if mode in STREAMS:
            self.stream(*STREAMS[mode], with_body)
            return
        if mode == "loop":
            self.redirect(path, HTTPStatus.FOUND)
            return

        file, is_dir = self.server.resolve(path)
        if file is None:
            self.send_text(HTTPStatus.NOT_FOUND, "Not found\n", with_body)
            return
        if is_dir and not path.endswith("/"):
            self.redirect(path + "/")
            return
        self.send_file(file, with_body, cut=(mode == "cut"), slow=(mode == "slow"))

    def control(self, path, query):
        if path == "/__control/fail":
            fail_path = query.get("path", [""])[0]
            mode = query.get("mode", [""])[0]
            if not fail_path.startswith("/") or mode not in FAIL_MODES:
                self.send_text(HTTPStatus.BAD_REQUEST, "path=/... and mode=" + "|".join(sorted(FAIL_MODES)) + "\n", True)
                return
            self.server.failures.set(fail_path, mode)
        elif path == "/__control/reset":
            self.server.failures.reset()
        else:
            self.send_text(HTTPStatus.NOT_FOUND, "Unknown control\n", True)
            return
        self.send_text(HTTPStatus.OK, "ok\n", True)

    def stall(self):
        # Hold the connection, answering nothing, until a reset or the server's end.
        released = self.server.failures.release_event()
        while not released.wait(0.5):
            if self.server.shutting_down.is_set():
                break
        self.close_connection = True

    def stream(self, size, pause, with_body):
        # A body with no length that never ends; the connection's close would end it.
        self.close_connection = True
        self.send_response(HTTPStatus.OK)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Connection", "close")
        self.end_headers()
        if not with_body:
            return
        self.send_paced(itertools.repeat(b"9" * size), pause)

    def send_paced(self, pieces, pause):
        # Writes `pieces`, `pause` seconds apart, until they run out, the client leaves, a reset
        # or shutdown; whether all of them went.
        released = self.server.failures.release_event()
        try:
            for piece in pieces:
                if self.server.shutting_down.is_set() or released.is_set():
                    return False
                self.wfile.write(piece)
                self.wfile.flush()
                if pause:
                    released.wait(pause)
        except OSError:
            return False  # the client gave up, as it should
        return True

    def redirect(self, location, status=HTTPStatus.MOVED_PERMANENTLY):
        self.send_response(status)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_text(self, status, text, with_body):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def send_file(self, file, with_body, cut, slow=False):
        ext = os.path.splitext(file)[1].lower()
        ctype = TYPES.get(ext) or mimetypes.guess_type(file)[0] or "application/octet-stream"
        with open(file, "rb") as f:
            size = os.fstat(f.fileno()).st_size
            self.send_response(HTTPStatus.OK)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            if not with_body:
                return
            if cut:
                # Headers promise the whole file; half of it comes, then the connection ends.
                self.wfile.write(f.read(size // 2))
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            if slow:
                # The whole file at a steady pace; a body cut short ends the connection.
                piece, pause = SLOW
                if not self.send_paced(iter(lambda: f.read(piece), b""), pause):
                    self.close_connection = True
                return
            try:
                self.connection.sendfile(f)
            except (AttributeError, OSError):
                f.seek(0)
                shutil.copyfileobj(f, self.wfile, CHUNK)


def main():
    parser = argparse.ArgumentParser(description="Kelvarra project web server on loopback.")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1; 0 picks a free one")
    parser.add_argument("--port-file", help="write the chosen port into this file")
    parser.add_argument("--log", help="append every request line to this file")
    parser.add_argument("--docroot", action="append", default=[],
                        help="document root; give it more than once, the first match wins")
    args = parser.parse_args()
    docroots = args.docroot or [os.path.join(os.path.dirname(os.path.abspath(__file__)), "docroot")]

    server = Server(("127.0.0.1", args.port), [os.path.abspath(d) for d in docroots], args.log)
    port = server.server_address[1]
    if args.port_file:
        # Written whole and renamed, so a reader never sees half a number.
        temp = args.port_file + ".tmp"
        with open(temp, "w", encoding="ascii") as f:
            f.write(f"{port}\n")
        os.replace(temp, args.port_file)
    else:
        print(f"kvserver on http://127.0.0.1:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.shutting_down.set()
        server.failures.reset()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
