"""A real SMTP server on 127.0.0.1 for the tests, on aiosmtpd.

It binds a free port, prints that port on a line of its own on standard output, and saves every
message it accepts into the folder given with --folder, one sub-folder per message ("0001",
"0002", ... in arrival order), each created under a temporary name and renamed into place once
complete:

  envelope   "connection N" (N counts the connections from 1), "from ADDRESS" (empty for the
             null sender), then one "to ADDRESS" line per accepted recipient
  raw        the message bytes as received after DATA (dot-unstuffed, CR LF kept)
  body       the body after its transfer encoding is undone
  subject    the Subject header decoded to UTF-8 by the email package's modern parser
             (email.policy.default; empty when there is none)
  from_name  the display name of From decoded to UTF-8 the same way (empty when there is none)
  legacy_subject, legacy_from_name
             the same decoded by the older email.header.decode_header, which drops the
             whitespace between adjacent encoded words as RFC 2047 6.2 says

The file "connections" gets one line per connection the server accepts.

--refuse ADDRESS (repeatable) answers RCPT TO for that address with 550. --stall connect accepts
connections and never sends a byte; --stall data answers everything but the end of the message
data, for --stall-seconds (the lifetime by default) and then with 451; the file "stalls" gets one
line per stalled message: "gone" when the client closed the connection before the stall ended,
"waiting" when it was still there.

--tls starttls offers STARTTLS and refuses MAIL before it; --tls implicit speaks TLS from the first
byte. The server makes its own authority and certificate for it: ca.pem (the authority, for the
client to trust) in the folder, and a certificate for the names of --cert-name (repeatable;
localhost and 127.0.0.1 by default). --login USER:PASSWORD requires that login (AUTH PLAIN or
LOGIN, over TLS only) before MAIL; envelope then holds "login USER". --refusal-echo puts the
password tried (as typed and in its base64 forms) into the answer that refuses a login. The server stops when its standard input reaches end of file (its parent closed it or
died), on SIGTERM, or after --lifetime seconds, whichever comes first.
"""

import argparse
import asyncio
import base64
import datetime
import ipaddress
import ssl
import email
import email.header
import email.policy
import os
import signal
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult


def decoded(value):
    """A header value with its RFC 2047 encoded words decoded by the older decoder."""
    if value is None:
        return ""
    return "".join(part.decode(charset or "ascii") if isinstance(part, bytes) else part
                   for part, charset in email.header.decode_header(value))


class Recorder:
    """The aiosmtpd handler: refuses the listed recipients, saves each accepted message."""

    def __init__(self, folder, refused, stall_data, stall_seconds):
        self.folder = folder
        self.refused = {address.lower() for address in refused}
        self.stall_data = stall_data
        self.stall_seconds = stall_seconds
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
            # aiosmtpd cancels the handler when the client hangs up.
            try:
                await asyncio.sleep(self.stall_seconds)
                outcome = "waiting"
            except asyncio.CancelledError:
                outcome = "gone"
                raise
            finally:
                with open(os.path.join(self.folder, "stalls"), "a", encoding="utf-8") as out:
                    out.write(outcome + "\n")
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
        if getattr(session, "login", None):
            lines.append("login " + session.login)
        from_text = decoded(message.get("from"))
        legacy_from_name = from_text[:from_text.rfind("<")] if "<" in from_text else ""
        if legacy_from_name.endswith(" "):
            legacy_from_name = legacy_from_name[:-1]  # the blank before the address
        modern = email.message_from_bytes(raw, policy=email.policy.default)
        modern_from = modern.get("from")
        from_name = modern_from.addresses[0].display_name if modern_from is not None and \
            modern_from.addresses else ""
        subject = modern.get("subject")
        files = {
            "envelope": ("\n".join(lines) + "\n").encode("utf-8"),
            "raw": raw,
            "body": message.get_payload(decode=True) or b"",
            "subject": ("" if subject is None else str(subject)).encode("utf-8"),
            "from_name": from_name.encode("utf-8"),
            "legacy_subject": decoded(message.get("subject")).encode("utf-8"),
            "legacy_from_name": legacy_from_name.encode("utf-8"),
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
        number = getattr(self, "connection_number", None)  # set: the same one after STARTTLS
        super().connection_made(transport)
        if number is None:
            self.event_handler.connection_opened(self.session)
            self.connection_number = self.session.connection_number
        else:
            self.session.connection_number = number


class Authenticator:
    """Accepts the one login it was given; refuses every other."""

    def __init__(self, user, password, echo):
        self.user = user
        self.password = password
        self.echo = echo

    def __call__(self, server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8", "replace")
        password = auth_data.password.decode("utf-8", "replace")
        if login == self.user and password == self.password:
            session.login = login
            return AuthResult(success=True)
        message = "535 5.7.8 Authentication credentials invalid"
        if self.echo:
            # As typed, and as the client sent it: base64 of NUL login NUL password (PLAIN),
            # of the password alone (LOGIN).
            plain = base64.b64encode(b"\0" + auth_data.login + b"\0" + auth_data.password)
            alone = base64.b64encode(auth_data.password)
            message += (" (password " + password + ", PLAIN " + plain.decode("ascii") +
                        ", LOGIN " + alone.decode("ascii") + ")")
        return AuthResult(success=False, handled=False, message=message)


def signed(builder, key):
    """builder signed by key (ECDSA, SHA-256) with a signature whose r and s take 32 bytes each.
    wine's certificate chain check (CertGetCertificateChain) refuses a valid signature whose r is
    shorter, its leading byte zero (about one signature in 256; s is kept full length alike), as
    not signature-valid (error mask 0x8), which failed the Windows TLS tests now and then; signing
    again until both are full length keeps that out of the tests."""
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature
    while True:
        certificate = builder.sign(key, hashes.SHA256())
        r, s = decode_dss_signature(certificate.signature)
        if r.bit_length() > 248 and s.bit_length() > 248:
            return certificate


def make_certificate(folder, names):
    """An authority of the test's own (ca.pem) and a certificate it signed for names; returns
    the server's TLS context."""
    from cryptography import x509
    from cryptography.hazmat.primitives import serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

    now = datetime.datetime.now(datetime.timezone.utc)
    ca_key = ec.generate_private_key(ec.SECP256R1())
    # Each server's authority has a name of its own: a chain builder that finds an authority by
    # its name (wine's Schannel, with tests run side by side) must not pick another test's.
    ca_name = x509.Name([x509.NameAttribute(
        NameOID.COMMON_NAME, "rezerv test authority " + os.urandom(8).hex())])
    ca = (x509.CertificateBuilder().subject_name(ca_name).issuer_name(ca_name)
          .public_key(ca_key.public_key()).serial_number(x509.random_serial_number())
          .not_valid_before(now - datetime.timedelta(days=1))
          .not_valid_after(now + datetime.timedelta(days=2))
          .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
          .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False,
                                       False), critical=True)
          .add_extension(x509.SubjectKeyIdentifier.from_public_key(ca_key.public_key()),
                         critical=False))
    ca = signed(ca, ca_key)
    key = ec.generate_private_key(ec.SECP256R1())
    alternative = []
    for name in names:
        try:
            alternative.append(x509.IPAddress(ipaddress.ip_address(name)))
        except ValueError:
            alternative.append(x509.DNSName(name))
    certificate = (
        x509.CertificateBuilder()
        .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, names[0])]))
        .issuer_name(ca_name).public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(days=1))
        .not_valid_after(now + datetime.timedelta(days=2))
        .add_extension(x509.SubjectAlternativeName(alternative), critical=False)
        .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
        .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()),
                       critical=False))
    certificate = signed(certificate, ca_key)
    pem = serialization.Encoding.PEM
    with open(os.path.join(folder, "ca.pem"), "wb") as out:
        out.write(ca.public_bytes(pem))
    chain = os.path.join(folder, "server.pem")
    with open(chain, "wb") as out:
        out.write(key.private_bytes(pem, serialization.PrivateFormat.PKCS8,
                                    serialization.NoEncryption()))
        out.write(certificate.public_bytes(pem))
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(chain)
    return context


class Silent(asyncio.Protocol):
    """Accepts a connection and never answers."""

    def connection_made(self, transport):
        self.transport = transport


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--stall", choices=["connect", "data"])
    parser.add_argument("--stall-seconds", type=float)
    parser.add_argument("--lifetime", type=float, default=300.0)
    parser.add_argument("--tls", choices=["starttls", "implicit"])
    parser.add_argument("--cert-name", action="append", default=[])
    parser.add_argument("--login")
    parser.add_argument("--refusal-echo", action="store_true")
    options = parser.parse_args()

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    stop = asyncio.Event()
    recorder = Recorder(options.folder, options.refuse, options.stall == "data",
                        options.stall_seconds or options.lifetime)

    context = None
    if options.tls:
        context = make_certificate(options.folder,
                                   options.cert_name or ["localhost", "127.0.0.1"])
    extra = {}
    if options.tls == "starttls":
        extra.update(tls_context=context, require_starttls=True)
    if options.login and not options.tls:
        parser.error("--login needs --tls")
    if options.login:
        user, _, password = options.login.partition(":")
        extra.update(authenticator=Authenticator(user, password, options.refusal_echo),
                     auth_required=True,
                     # The TLS of an implicit connection is not aiosmtpd's own: it is there
                     # from the first byte, and aiosmtpd would not see it.
                     auth_require_tls=options.tls != "implicit")

    if options.stall == "connect":
        factory = Silent
    else:
        def factory():
            return RecordingSMTP(recorder, hostname="localhost", loop=loop, **extra)
    implicit = context if options.tls == "implicit" else None
    server = loop.run_until_complete(
        loop.create_server(factory, "127.0.0.1", 0, ssl=implicit))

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
