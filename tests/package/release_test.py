#!/usr/bin/python3
"""The release files build_packages.sh made: the same bytes from both clones, the zip's layout and
fixed fields, its notices, the manifests (read by a YAML and a JSON parser) and the bill of
materials, each against what the build really used.
Usage: release_test.py SOURCE BUILD"""

import hashlib
import json
import os
import re
import subprocess
import sys
import time
import unittest
import zipfile

import yaml

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, "package-test")
URL = "https://downloads.example.invalid/brevlo/release.zip"
HOMEPAGE = "https://example.invalid/brevlo"
PROGRAM = "Brevlo Upgrade Manager.exe"
CONSOLE = "Brevlo Upgrade Manager.com"

with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
    VERSION = re.search(r"project\(BrevloUpgradeManager VERSION ([0-9.]+)", f.read()).group(1)
NAME = f"Brevlo-Upgrade-Manager-{VERSION}-win-x64"
EPOCH = int(subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"], check=True,
                           capture_output=True, text=True).stdout)
# The runtime a static mingw-w64 program links, and the Debian package each comes from.
RUNTIMES = {"mingw-w64 runtime": "mingw-w64-x86-64-dev", "winpthreads": "mingw-w64-x86-64-dev",
            "libgcc": "gcc-mingw-w64-x86-64-posix", "libstdc++": "g++-mingw-w64-x86-64-posix"}


def debian_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], check=True,
                          capture_output=True, text=True).stdout


def read(label, *path, mode="rb"):
    with open(os.path.join(WORK, label, *path), mode) as f:
        return f.read()


def files_of(label):
    folder = os.path.join(WORK, label)
    return sorted(os.path.relpath(os.path.join(d, n), folder) for d, _, names in os.walk(folder) for n in names)


def zip_sha(label):
    return hashlib.sha256(read(label, NAME + ".zip")).hexdigest()


class SameBytes(unittest.TestCase):
    def test_two_clones_write_the_same_files(self):
        # Signed: in one clone with PEM files, in the other with a PKCS#12 file, then with the key
        # encrypted; one key, one time, so one signature.
        for a, b in (("unsigned-a", "unsigned-b"), ("signed-a", "signed-b"), ("signed-a", "signed-c")):
            with self.subTest(f"{a} and {b}"):
                self.assertEqual(files_of(a), files_of(b))
                self.assertEqual([name for name in files_of(a) if read(a, name) != read(b, name)], [],
                                 "files that differ")
                print(f"{zip_sha(a)}  {a}\n{zip_sha(b)}  {b}")

    def test_signing_changes_the_programs_only(self):
        unsigned = zipfile.ZipFile(os.path.join(WORK, "unsigned-a", NAME + ".zip"))
        signed = zipfile.ZipFile(os.path.join(WORK, "signed-a", NAME + ".zip"))
        self.assertEqual(unsigned.namelist(), signed.namelist())
        for name in unsigned.namelist():
            same = unsigned.read(name) == signed.read(name)
            self.assertEqual(same, not name.endswith((PROGRAM, CONSOLE)), name)


class Zip(unittest.TestCase):
    def test_layout_and_fixed_fields(self):
        with zipfile.ZipFile(os.path.join(WORK, "signed-a", NAME + ".zip")) as z:
            self.assertEqual(z.namelist(), [f"{NAME}/{n}" for n in
                                            (PROGRAM, CONSOLE, "Help.txt", "ReadMe.txt", "LICENSE",
                                             "THIRD-PARTY-NOTICES.txt")])
            # A zip's times count in steps of two seconds.
            commit_time = time.gmtime(EPOCH // 2 * 2)[:6]
            for info in z.infolist():
                with self.subTest(info.filename):
                    self.assertEqual(info.date_time, commit_time, "not the commit's time")
                    self.assertEqual(info.external_attr >> 16, 0o100644)
                    self.assertEqual(info.extra, b"")
            with open(os.path.join(SOURCE, "LICENSE"), "rb") as f:
                self.assertEqual(z.read(f"{NAME}/LICENSE"), f.read())

    def test_sums_name_the_zip(self):
        for label in ("unsigned-a", "signed-a"):
            with self.subTest(label):
                self.assertEqual(read(label, "SHA256SUMS"), f"{zip_sha(label)}  {NAME}.zip\n".encode())

    def test_notices_name_each_runtime_its_version_and_the_texts_asked_for(self):
        with zipfile.ZipFile(os.path.join(WORK, "signed-a", NAME + ".zip")) as z:
            notices = z.read(f"{NAME}/THIRD-PARTY-NOTICES.txt").decode("utf-8").replace("\r\n", "\n")
        for runtime, package in RUNTIMES.items():
            with self.subTest(runtime):
                self.assertIn(f"{runtime}\n{'-' * len(runtime)}\nVersion: {debian_version(package)} "
                              f"(Debian package {package})", notices)
        # winpthreads' and mingw-w64's licences ask that their notices travel with binary copies.
        for text in ("Copyright: 2011-2016 mingw-w64 project", "2010 Lockless Inc.",
                     "Permission is hereby granted, free of charge", "Neither the name of Lockless Inc.",
                     "Redistributions in binary form must reproduce the accompanying"):
            with self.subTest(text):
                self.assertIn(text, notices)
        self.assertNotIn("GNU General Public License (GPL) as\npublished", notices,
                         "the profiling start-up, never linked, is not a part")


class Manifests(unittest.TestCase):
    def test_unsigned_run_said_so_and_wrote_no_manifests_without_an_address(self):
        log = read("unsigned-a.log", mode="r")
        self.assertIn("Not signed: pass --sign KEY CERT or --sign-pkcs12 FILE to sign the program.", log)
        self.assertIn("No --url: no winget or Scoop manifest written", log)
        self.assertEqual(files_of("unsigned-a"), sorted(["SHA256SUMS", NAME + ".zip", NAME + ".spdx.json"]))

    def test_winget(self):
        folder = os.path.join(WORK, "signed-a", "winget")
        documents = {}
        for kind, name in (("version", ""), ("installer", ".installer"), ("defaultLocale", ".locale.en-US")):
            with open(os.path.join(folder, f"Brevlo.UpgradeManager{name}.yaml"), encoding="utf-8") as f:
                documents[kind] = yaml.safe_load(f)
        for kind, document in documents.items():
            with self.subTest(kind):
                self.assertEqual(document["ManifestType"], kind)
                self.assertEqual(document["PackageIdentifier"], "Brevlo.UpgradeManager")
                self.assertEqual(document["PackageVersion"], VERSION)
        installer = documents["installer"]
        self.assertEqual((installer["InstallerType"], installer["NestedInstallerType"]), ("zip", "portable"))
        self.assertEqual(installer["Installers"], [{"Architecture": "x64", "InstallerUrl": URL,
                                                    "InstallerSha256": zip_sha("signed-a").upper()}])
        nested = installer["NestedInstallerFiles"]
        self.assertEqual(nested, [{"RelativeFilePath": f"{NAME}\\{PROGRAM}",
                                   "PortableCommandAlias": "brevlo-upgrade-manager"}])
        with zipfile.ZipFile(os.path.join(WORK, "signed-a", NAME + ".zip")) as z:
            self.assertIn(nested[0]["RelativeFilePath"].replace("\\", "/"), z.namelist())
        self.assertEqual(documents["version"]["DefaultLocale"], documents["defaultLocale"]["PackageLocale"])
        self.assertEqual((documents["defaultLocale"]["License"], documents["defaultLocale"]["PackageUrl"]),
                         ("MIT", HOMEPAGE))

    def test_scoop(self):
        manifest = json.loads(read("signed-a", "scoop", "brevlo-upgrade-manager.json"))
        self.assertEqual((manifest["version"], manifest["url"], manifest["hash"]), (VERSION, URL, zip_sha("signed-a")))
        self.assertEqual((manifest["extract_dir"], manifest["homepage"]), (NAME, HOMEPAGE))
        self.assertEqual(manifest["bin"], [[PROGRAM, "brevlo-upgrade-manager"]])


class BillOfMaterials(unittest.TestCase):
    def setUp(self):
        self.document = json.loads(read("signed-a", NAME + ".spdx.json"))
        self.packages = {p["SPDXID"]: p for p in self.document["packages"]}

    def test_document(self):
        d = self.document
        self.assertEqual((d["spdxVersion"], d["dataLicense"], d["SPDXID"]), ("SPDX-2.3", "CC0-1.0", "SPDXRef-DOCUMENT"))
        self.assertRegex(d["documentNamespace"], r"^urn:uuid:[0-9a-f-]{36}$")
        self.assertEqual(d["creationInfo"]["created"], time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(EPOCH)))
        for p in d["packages"]:
            with self.subTest(p["SPDXID"]):
                for key in ("name", "downloadLocation", "SPDXID"):
                    self.assertTrue(p.get(key), key)
                self.assertRegex(p["SPDXID"], r"^SPDXRef-[A-Za-z0-9.-]+$")
        ids = set(self.packages) | {"SPDXRef-DOCUMENT"}
        refs = {x["licenseId"] for x in d.get("hasExtractedLicensingInfos", [])}
        for r in d["relationships"]:
            self.assertIn(r["spdxElementId"], ids)
            self.assertIn(r["relatedSpdxElement"], ids)
        for p in d["packages"]:
            for licence_ref in re.findall(r"LicenseRef-[A-Za-z0-9.-]+", p.get("licenseDeclared", "")):
                self.assertIn(licence_ref, refs, "a LicenseRef without its text")

    def test_zip_and_program_checksums(self):
        zip_package = self.packages["SPDXRef-Package-zip"]
        self.assertEqual(zip_package["checksums"], [{"algorithm": "SHA256", "checksumValue": zip_sha("signed-a")}])
        self.assertEqual((zip_package["versionInfo"], zip_package["downloadLocation"]), (VERSION, URL))
        with zipfile.ZipFile(os.path.join(WORK, "signed-a", NAME + ".zip")) as z:
            for package, file in (("SPDXRef-Package-program", PROGRAM), ("SPDXRef-Package-console", CONSOLE)):
                with self.subTest(file):
                    self.assertEqual(self.packages[package]["checksums"][0]["checksumValue"],
                                     hashlib.sha256(z.read(f"{NAME}/{file}")).hexdigest())

    def test_names_every_runtime_the_program_links(self):
        linked = {r["relatedSpdxElement"] for r in self.document["relationships"]
                  if r["spdxElementId"] == "SPDXRef-Package-program" and r["relationshipType"] == "STATIC_LINK"}
        self.assertEqual(linked, {r["relatedSpdxElement"] for r in self.document["relationships"]
                                  if r["spdxElementId"] == "SPDXRef-Package-console"
                                  and r["relationshipType"] == "STATIC_LINK"})
        found = {self.packages[i]["name"]: self.packages[i] for i in linked}
        self.assertEqual(set(found), set(RUNTIMES))
        for runtime, package in RUNTIMES.items():
            with self.subTest(runtime):
                self.assertEqual(found[runtime]["versionInfo"], debian_version(package))
                self.assertTrue(found[runtime]["licenseDeclared"])
        self.assertEqual(found["libstdc++"]["licenseDeclared"], "GPL-3.0-or-later WITH GCC-exception-3.1")
        self.assertEqual(found["winpthreads"]["licenseDeclared"].split(" AND ")[:2], ["MIT", "BSD-3-Clause"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
