"""Runs the stand-in web service in demo mode for a console installed in --folder.

Starts web_service.py --demo with its own test CA on a free port of 127.0.0.1 and writes the
folder's settings.ini (the service's address, a demo key, the CA) so that the console in that
folder signs in against it. Prints the demo accounts, then serves until --lifetime runs out or it
is stopped.
"""
import argparse
import os
import signal
import sys

from web_service_peer import WebServicePeer
import qr_pages
import web_service_demo

DEMO_KEY = "DemoKey_16bytes!"


class DemoWebService(WebServicePeer):
    def __init__(self, folder, lifetime):
        super().__init__(folder, DEMO_KEY, lifetime=lifetime)
        self.command.append("--demo")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--lifetime", type=float, default=4 * 3600)
    args = parser.parse_args()

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with DemoWebService(args.folder, args.lifetime) as service:
        base = service.url
        # Written whole, so a console started as soon as the file appears reads all of it.
        settings = os.path.join(args.folder, "settings.ini")
        with open(settings + ".tmp", "w", encoding="ascii") as ini:
            ini.write("[Tarvo]\n" + service.settings_lines()
                      + f"AccountUrl={base}/account\nPortalUrl={base}/portal\nProductUrl={base}/\n"
                      + f"HelpUrl={base}/help\nStatisticsHost=127.0.0.1\nGateHost=localhost\n"
                      + "GateIp=127.0.0.1\nRelayHost=localhost\nRelayIp=127.0.0.1\n"
                      + "UpdateServerUrl=http://127.0.0.1:9\n")
        os.replace(settings + ".tmp", settings)
        print(f"Demo web service on {base}", flush=True)
        print(f"  password sign-in: {web_service_demo.PASSWORD_ACCOUNT} / {web_service_demo.PASSWORD}",
              flush=True)
        print(f"  SMS-code sign-in: {web_service_demo.CODE_ACCOUNT} / {web_service_demo.PASSWORD}, "
              f"code {web_service_demo.SMS_CODE}", flush=True)
        print(f"  QR sign-in: press the QR icon under the sign-in button; the code counts as scanned after "
              f"{qr_pages.DEMO_SCAN_SECONDS} s", flush=True)
        service.process.wait()


if __name__ == "__main__":
    main()
