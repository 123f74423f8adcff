"""A real SMTP server on 127.0.0.1 for the tests, on aiosmtpd.

It binds a free port, prints that port on a line of its own on standard output, and saves every
message it accepts into the folder given with --folder, one sub-folder per message ("0001",
"0002", ... in arrival order), each created under a temporary name and renamed into place once
complete:

  envelope   "connection N" (N counts the connections from 1), "from ADDRESS" (empty for the
             null sender), then one "to ADDRESS" line per accepted recipient
  raw        the message bytes as received after DATA (dot-unstuffed, CR LF kept)
  body       the body after its transfer encoding is undone
  subject    the Subject header decoded to UTF-8 (empty when there is none)
  from_name  the display name of From decoded to UTF-8 (empty when there is none)

The file "connections" gets one line per connection the server accepts.

--refuse ADDRESS (repeatable) answers RCPT TO for that address with 550. --stall connect accepts
connections and never sends a byte; --stall data answers everything but the end of the message
data. The server stops when its standard input reaches end of file (its parent closed it or
died), on SIGTERM, or after --lifetime seconds, whichever comes first.
"""

import argparse
import asyncio
import email
import email.header
import email.policy
import os
import signal
import sys
import threading

from aiosmtpd.smtp import SMTP


def decoded(value):
    """A header value with its RFC 2047 encoded words decoded; whitespace between adjacent
    encoded words is dropped, as RFC 2047 6.2 says. (The email package's newer header parser
    keeps that whitespace inside a display name, so the older decode_header is used.)"""
    if value is None:
        return ""
    return "".join(part.decode(charset or "ascii") if isinstance(part, bytes) else part
                   for part, charset in email.header.decode_header(value))


class Recorder:
    """The aiosmtpd handler: refuses the listed recipients, saves each accepted message."""

    def __init__(self, folder, refused, stall_data, lifetime):
        self.folder = folder
        self.refused = {address.lower() for address in refused}
        self.stall_data = stall_data
        self.lifetime = lifetime
        self.connections = 0
        self.messages = 0

    def connection_opened(self, session):
        self.connections += 1
        session.connection_number = self.connections
        with open(os.path.join(self.folder, "connections"), "a", encoding="utf-8") as out:
            out.write("%d\n" % self.connections)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.stall_data:
            await asyncio.sleep(self.lifetime)
            return "451 4.3.0 Too late"
        self.messages += 1
        self.save(session, envelope, "%04d" % self.messages)
        return "250 2.0.0 OK: queued"

    def save(self, session, envelope, name):
        raw = envelope.original_content
        message = email.message_from_bytes(raw, policy=email.policy.compat32)
        sender = "" if envelope.mail_from == "<>" else envelope.mail_from
        lines = ["connection %d" % session.connection_number, "from " + sender]
        lines += ["to " + address for address in envelope.rcpt_tos]
        from_text = decoded(message.get("from"))
        from_name = from_text[:from_text.rfind("<")] if "<" in from_text else ""
        if from_name.endswith(" "):
            from_name = from_name[:-1]  # the blank before the address
        files = {
            "envelope": ("\n".join(lines) + "\n").encode("utf-8"),
            "raw": raw,
            "body": message.get_payload(decode=True) or b"",
            "subject": decoded(message.get("subject")).encode("utf-8"),
            "from_name": from_name.encode("utf-8"),
        }
        partial = os.path.join(self.folder, "." + name + ".partial")
        os.mkdir(partial)
        for file_name, data in files.items():
            with open(os.path.join(partial, file_name), "wb") as out:
                out.write(data)
        os.rename(partial, os.path.join(self.folder, name))


class RecordingSMTP(SMTP):
    """aiosmtpd's server protocol, telling the handler about each new connection."""

    def connection_made(self, transport):
        super().connection_made(transport)
        self.event_handler.connection_opened(self.session)


class Silent(asyncio.Protocol):
    """Accepts a connection and never answers."""

    def connection_made(self, transport):
        self.transport = transport


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--stall", choices=["connect", "data"])
    parser.add_argument("--lifetime", type=float, default=300.0)
    options = parser.parse_args()

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    stop = asyncio.Event()
    recorder = Recorder(options.folder, options.refuse, options.stall == "data",
                        options.lifetime)

    if options.stall == "connect":
        factory = Silent
    else:
        def factory():
            return RecordingSMTP(recorder, hostname="localhost", loop=loop)
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))

    def watch_stdin():
        sys.stdin.buffer.read()
        loop.call_soon_threadsafe(stop.set)

    threading.Thread(target=watch_stdin, daemon=True).start()
    loop.add_signal_handler(signal.SIGTERM, stop.set)

    print(server.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_until_complete(asyncio.wait_for(stop.wait(), options.lifetime))
    except asyncio.TimeoutError:
        pass
    server.close()
    sys.stdout.flush()
    # Handlers still waiting (a stalled message) need no orderly end.
    os._exit(0)


if __name__ == "__main__":
    main()
