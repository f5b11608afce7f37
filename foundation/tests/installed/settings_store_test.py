"""Runs the settings-store tests from an installation folder with the test key in settings.ini,
then from one without a key."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("TARVO_SOURCE_DIR", ""), "tests", "peers"))
import peerkit  # noqa: E402


def main():
    exe = sys.argv[1]
    with_key = peerkit.install_with_settings("foundation-settings-store", exe,
                                             "[Tarvo]\nSharedKey=TestKey_16bytes!\n")
    without_key = peerkit.install_with_settings("foundation-settings-store-no-key", exe,
                                                "[Tarvo]\nWebServiceUrl=https://127.0.0.1\n")
    failed = peerkit.run_gtest(with_key, "SettingsStoreTest.*")
    failed |= peerkit.run_gtest(without_key, "SettingsStoreWithoutKeyTest.*")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
