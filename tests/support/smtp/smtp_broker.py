"""Starts SMTP test servers (smtp_server.py) on the Linux side for tests that run under wine.

A process started from inside wine cannot be waited for, and a Windows test cannot start a Linux
program, so scripts/windows runs this broker, which listens on a loopback port and prints it on a
line of its own. A test connects and sends one line: the arguments for smtp_server.py, separated
by tabs, without --folder. The broker makes a fresh folder below --base, starts the server there
and answers one line: the server's port, a tab, the folder (a Linux path). When the test closes
its connection (or dies), the broker stops that server. The broker stops when its standard input
reaches end of file or on SIGTERM.
"""

import argparse
import os
import socket
import subprocess
import sys
import tempfile
import threading

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "smtp_server.py")


def serve(connection, base):
    with connection:
        line = b""
        while not line.endswith(b"\n"):
            chunk = connection.recv(4096)
            if not chunk:
                return
            line += chunk
        args = [a for a in line.decode("utf-8").rstrip("\n").split("\t") if a]
        folder = tempfile.mkdtemp(prefix="smtp-", dir=base)
        with open(os.path.join(folder, "server.log"), "wb") as log:
            server = subprocess.Popen([sys.executable, SERVER, "--folder", folder] + args,
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
        port = server.stdout.readline().decode().strip()
        try:
            connection.sendall(("%s\t%s\n" % (port or "0", folder)).encode("utf-8"))
            while connection.recv(4096):
                pass
        except OSError:
            pass
        finally:
            server.terminate()
            try:
                server.wait(5)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--base", required=True)
    options = parser.parse_args()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=serve, args=(connection, options.base), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.buffer.read()


if __name__ == "__main__":
    main()
