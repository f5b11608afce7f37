"""A throw-away certificate authority and one server certificate for the stand-in peers."""
import datetime
import ipaddress

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def _name(common_name):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name)])


def _validity(builder):
    now = datetime.datetime.now(datetime.timezone.utc)
    return builder.not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(
        now + datetime.timedelta(days=2))


def _pem_key(key):
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def make_ca_and_server(host, ca_path, cert_path, key_path):
    """Writes the CA certificate and a server certificate and key for host (a name or an IPv4 address)."""
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca_cert = _validity(x509.CertificateBuilder()
                        .subject_name(_name("Tarvo Test CA"))
                        .issuer_name(_name("Tarvo Test CA"))
                        .public_key(ca_key.public_key())
                        .serial_number(x509.random_serial_number())
                        .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
                        .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False, False),
                                       critical=True)
                        ).sign(ca_key, hashes.SHA256())

    try:
        alt_name = x509.IPAddress(ipaddress.ip_address(host))
    except ValueError:
        alt_name = x509.DNSName(host)
    server_key = ec.generate_private_key(ec.SECP256R1())
    server_cert = _validity(x509.CertificateBuilder()
                            .subject_name(_name(host))
                            .issuer_name(ca_cert.subject)
                            .public_key(server_key.public_key())
                            .serial_number(x509.random_serial_number())
                            .add_extension(x509.SubjectAlternativeName([alt_name]), critical=False)
                            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
                            ).sign(ca_key, hashes.SHA256())

    with open(ca_path, "wb") as out:
        out.write(ca_cert.public_bytes(serialization.Encoding.PEM))
    with open(cert_path, "wb") as out:
        out.write(server_cert.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as out:
        out.write(_pem_key(server_key))
