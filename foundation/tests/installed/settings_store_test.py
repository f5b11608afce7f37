"""Runs the settings-store tests from an installation folder with the test key in settings.ini,
then from one without a key; the values they write must be as they were afterwards."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("TARVO_SOURCE_DIR", ""), "tests", "peers"))
import peerkit  # noqa: E402

WRITTEN = ["RemberPsd", "usrenameMgr", "ServerGuid", "RemberAutoLogin", "PassWordMgr", "TestLongSetting",
           "TestNeverStored", "TestForeign", "TestWithNull", "TestNoKey"]


def main():
    exe = sys.argv[1]
    before = peerkit.registry_values(peerkit.SETTINGS_KEY, WRITTEN)
    with_key = peerkit.install_with_settings("foundation-settings-store", exe,
                                             "[Tarvo]\nSharedKey=TestKey_16bytes!\n")
    without_key = peerkit.install_with_settings("foundation-settings-store-no-key", exe,
                                                "[Tarvo]\nWebServiceUrl=https://127.0.0.1\n")
    failed = peerkit.run_gtest(with_key, "SettingsStoreTest.*")
    failed |= peerkit.run_gtest(without_key, "SettingsStoreWithoutKeyTest.*")
    after = peerkit.registry_values(peerkit.SETTINGS_KEY, WRITTEN)
    for name in WRITTEN:
        if after[name] != before[name]:
            print(f"{name} was left changed: {before[name]!r} -> {after[name]!r}")
            failed = 1
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
