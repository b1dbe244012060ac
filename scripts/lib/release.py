#!/usr/bin/python3
"""Writes a release's download from its built files: the zip (with the notices of the runtime the
program links), its sums, its SPDX bill of materials and, given the download's address, the winget
and Scoop manifests. Every byte follows from the inputs and the epoch: two builds of a commit
write the same files."""

import argparse
import hashlib
import io
import json
import os
import re
import subprocess
import sys
import time
import uuid
import zipfile
from dataclasses import dataclass, field

PROGRAM = "Brevlo Upgrade Manager.exe"
CONSOLE = "Brevlo Upgrade Manager.com"  # the program's console companion
PACKAGE_ID = "Brevlo.UpgradeManager"
COMMAND_ALIAS = "brevlo-upgrade-manager"
DESCRIPTION = "Replaces an installed program's executable with a newer build and rolls it back again."
WINGET_SCHEMA = "1.6.0"
NOTICES = "THIRD-PARTY-NOTICES.txt"

GCC_LICENCE = "GPL-3.0-or-later WITH GCC-exception-3.1"
GCC_TERMS = ("The GCC Runtime Library Exception 3.1 lets a program compiled with GCC be distributed\n"
             "under terms of its own; it asks for no notice with binary copies. The licence and the\n"
             "exception are published by the Free Software Foundation:\n"
             "https://www.gnu.org/licenses/gpl-3.0.html and https://www.gnu.org/licenses/gcc-exception-3.1.html")


@dataclass
class Runtime:
    """A part of the compiler's runtime that the program links statically: found by the file the
    compiler links for it, its notices by the source folders its Debian copyright file names."""
    name: str
    archive: str
    sources: tuple = ()
    excluded: tuple = ()
    # The copyright file's catch-all paragraph covers the files no other paragraph names.
    catch_all: bool = False
    licence: str = ""
    package: str = ""
    version: str = ""
    copyrights: list = field(default_factory=list)
    texts: dict = field(default_factory=dict)  # Debian licence name -> text
    copyright_file: str = ""


RUNTIMES = [
    # The profiling start-up is linked only into programs built with -pg.
    Runtime("mingw-w64 runtime", "crt2.o", sources=("mingw-w64-crt/",), excluded=("mingw-w64-crt/profile/",),
            catch_all=True),
    Runtime("winpthreads", "libwinpthread.a", sources=("mingw-w64-libraries/winpthreads/",),
            excluded=("mingw-w64-libraries/winpthreads/tests_pthread/",)),
    Runtime("libgcc", "libgcc.a", licence=GCC_LICENCE),
    Runtime("libstdc++", "libstdc++.a", licence=GCC_LICENCE),
]

# Debian's licence names, as SPDX names them; any other becomes a LicenseRef with its text.
SPDX_NAMES = {"ZPL-2.1": "ZPL-2.1", "expat": "MIT", "BSD-3-clause": "BSD-3-Clause",
              "BSD-3-clause-Lockless": "BSD-3-Clause", "BSD-2-clause-NetBSD": "BSD-2-Clause", "ISC": "ISC"}


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip()


def owner(path):
    """The Debian package that installed a file, asked by its plain and by its resolved path."""
    for candidate in dict.fromkeys((os.path.normpath(path), os.path.realpath(path))):
        found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":", 1)[0].strip()
    raise SystemExit(f"No Debian package holds {path}: the notices cannot name its version")


def paragraphs(copyright_file):
    """A Debian machine-readable copyright file as its paragraphs: field -> (first line, text)."""
    with open(copyright_file, encoding="utf-8") as f:
        blocks = re.split(r"\n\s*\n", f.read())
    found = []
    for block in blocks:
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                # A licence text keeps its indentation; " ." stands for an empty line.
                text = "" if line.strip() == "." else line[1:] if name == "License" else line.strip()
                fields[name][1].append(text)
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = (value.strip(), [])
        if fields:
            found.append({k: (v, "\n".join(lines).strip("\n")) for k, (v, lines) in fields.items()})
    return found


def licence_names(expression):
    return [name for name in re.split(r"\s+(?:and|or)\s+", expression) if name]


def read_notices(runtime, copyright_file):
    """The copyright holders and the licence texts of the paragraphs that cover the runtime's
    sources, texts given apart (a paragraph of License only) included."""
    all_paragraphs = paragraphs(copyright_file)
    standalone = {p["License"][0]: p["License"][1] for p in all_paragraphs if "Files" not in p and "License" in p}
    names = []
    for p in all_paragraphs:
        if "Files" not in p:
            continue
        patterns = [p["Files"][0]] + p["Files"][1].split()
        covers = any(pattern.startswith(runtime.sources) and not pattern.startswith(runtime.excluded)
                     for pattern in patterns if pattern != "*") or (runtime.catch_all and "*" in patterns)
        if not covers:
            continue
        holders = [p["Copyright"][0]] + p["Copyright"][1].splitlines()
        runtime.copyrights += [h.strip() for h in holders if h.strip() and h.strip() not in runtime.copyrights]
        expression, text = p["License"]
        for name in licence_names(expression):
            if name not in names:
                names.append(name)
            if text and len(licence_names(expression)) == 1:
                runtime.texts.setdefault(name, text)
    for name in names:
        runtime.texts.setdefault(name, standalone.get(name, ""))
    runtime.licence = " AND ".join(dict.fromkeys(spdx_name(name) for name in names))


def spdx_name(debian_name):
    return SPDX_NAMES.get(debian_name) or "LicenseRef-" + re.sub(r"[^A-Za-z0-9.-]", "-", debian_name)


def find_runtimes(compiler):
    for runtime in RUNTIMES:
        archive = run(compiler, f"-print-file-name={runtime.archive}")
        if not os.path.isabs(archive):
            raise SystemExit(f"{compiler} links no {runtime.archive}")
        runtime.package = owner(archive)
        runtime.version = run("dpkg-query", "-W", "-f=${Version}", runtime.package)
        runtime.copyright_file = f"/usr/share/doc/{runtime.package}/copyright"
        if runtime.sources:
            read_notices(runtime, runtime.copyright_file)
        else:
            runtime.copyrights = ["Free Software Foundation, Inc."]
    return RUNTIMES


def notices_text(runtimes):
    out = ["Third-party notices", "===================", "",
           f"{PROGRAM} is linked statically with the runtime of the compiler that built it",
           "(mingw-w64 with GCC, as Debian packages them). Below: each part, the version this build",
           "used, and the notices its licence asks to travel with binary copies. The program's own",
           "licence is in LICENSE.", ""]
    for r in runtimes:
        out += [r.name, "-" * len(r.name),
                f"Version: {r.version} (Debian package {r.package})",
                f"Licence: {r.licence}"]
        out += [("Copyright: " if i == 0 else "           ") + h for i, h in enumerate(r.copyrights)]
        out.append("")
        if not r.texts:
            out += [GCC_TERMS, ""]
        for name, text in r.texts.items():
            out += [f"{name}:", text or "(no text beyond its name)", ""]
    return "\n".join(out).replace("\n", "\r\n").encode("utf-8")


def zip_bytes(folder, entries, epoch):
    """The zip with fixed order, times, modes and compression: no field of it comes from the disk
    or the clock."""
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # a zip's clock starts in 1980
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(f"{folder}/{name}", date_time=stamp)
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)
    return buffer.getvalue()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def yaml_document(fields):
    """YAML with every scalar written as a JSON string: a value can never become YAML syntax."""
    lines = [f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{fields['ManifestType']}"
             f".{WINGET_SCHEMA}.schema.json"]

    def emit(value, indent, key_prefix):
        if isinstance(value, dict):
            first = True
            for k, v in value.items():
                prefix = key_prefix if first else " " * len(key_prefix)
                first = False
                if isinstance(v, (dict, list)):
                    lines.append(f"{' ' * indent}{prefix}{k}:")
                    emit(v, indent + len(prefix), "")
                else:
                    lines.append(f"{' ' * indent}{prefix}{k}: {json.dumps(v, ensure_ascii=False)}")
        else:
            for item in value:
                emit(item, indent, "- ")

    emit(fields, 0, "")
    return ("\n".join(lines) + "\n").encode("utf-8")


def winget_manifests(version, url, homepage, zip_sha, folder, publisher, epoch):
    common = {"PackageIdentifier": PACKAGE_ID, "PackageVersion": version}
    page = {"PackageUrl": homepage} if homepage else {}
    schema = {"ManifestVersion": WINGET_SCHEMA}
    return {
        f"{PACKAGE_ID}.yaml": {**common, "DefaultLocale": "en-US", "ManifestType": "version", **schema},
        f"{PACKAGE_ID}.installer.yaml": {
            **common,
            "InstallerType": "zip",
            "NestedInstallerType": "portable",
            "NestedInstallerFiles": [{"RelativeFilePath": f"{folder}\\{PROGRAM}",
                                      "PortableCommandAlias": COMMAND_ALIAS}],
            "ReleaseDate": time.strftime("%Y-%m-%d", time.gmtime(epoch)),
            "Installers": [{"Architecture": "x64", "InstallerUrl": url, "InstallerSha256": zip_sha.upper()}],
            "ManifestType": "installer", **schema},
        f"{PACKAGE_ID}.locale.en-US.yaml": {
            **common, "PackageLocale": "en-US", "Publisher": publisher,
            "PackageName": PROGRAM[:-len(".exe")], **page, "License": "MIT", "ShortDescription": DESCRIPTION,
            "ManifestType": "defaultLocale", **schema},
    }


def scoop_manifest(version, url, homepage, zip_sha, folder):
    page = {"homepage": homepage} if homepage else {}
    return {"version": version, "description": DESCRIPTION, **page, "license": "MIT", "url": url,
            "hash": zip_sha, "extract_dir": folder, "bin": [[PROGRAM, COMMAND_ALIAS]],
            "shortcuts": [[PROGRAM, PROGRAM[:-len(".exe")]]]}


def spdx_document(name, version, epoch, url, zip_name, zip_sha, program_sha, console_sha, publisher, runtimes):
    zip_id, program_id, console_id = "SPDXRef-Package-zip", "SPDXRef-Package-program", "SPDXRef-Package-console"
    packages = [
        {"SPDXID": zip_id, "name": zip_name, "versionInfo": version, "packageFileName": zip_name,
         "supplier": f"Organization: {publisher}", "downloadLocation": url or "NOASSERTION",
         "filesAnalyzed": False, "checksums": [{"algorithm": "SHA256", "checksumValue": zip_sha}],
         "licenseConcluded": "NOASSERTION", "licenseDeclared": "MIT", "copyrightText": "NOASSERTION",
         "primaryPackagePurpose": "ARCHIVE"},
        {"SPDXID": program_id, "name": PROGRAM[:-len(".exe")], "versionInfo": version,
         "packageFileName": PROGRAM, "supplier": f"Organization: {publisher}", "downloadLocation": "NOASSERTION",
         "filesAnalyzed": False, "checksums": [{"algorithm": "SHA256", "checksumValue": program_sha}],
         "licenseConcluded": "NOASSERTION", "licenseDeclared": "MIT", "copyrightText": "NOASSERTION",
         "primaryPackagePurpose": "APPLICATION"},
        {"SPDXID": console_id, "name": CONSOLE[:-len(".com")] + " console companion", "versionInfo": version,
         "packageFileName": CONSOLE, "supplier": f"Organization: {publisher}", "downloadLocation": "NOASSERTION",
         "filesAnalyzed": False, "checksums": [{"algorithm": "SHA256", "checksumValue": console_sha}],
         "licenseConcluded": "NOASSERTION", "licenseDeclared": "MIT", "copyrightText": "NOASSERTION",
         "primaryPackagePurpose": "APPLICATION"},
    ]
    relationships = [
        {"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES", "relatedSpdxElement": zip_id},
        {"spdxElementId": zip_id, "relationshipType": "CONTAINS", "relatedSpdxElement": program_id},
        {"spdxElementId": zip_id, "relationshipType": "CONTAINS", "relatedSpdxElement": console_id},
    ]
    extracted = {}
    for r in runtimes:
        runtime_id = "SPDXRef-Runtime-" + re.sub(r"[^A-Za-z0-9.-]", "-", r.name)
        packages.append({
            "SPDXID": runtime_id, "name": r.name, "versionInfo": r.version, "downloadLocation": "NOASSERTION",
            "filesAnalyzed": False, "licenseConcluded": "NOASSERTION", "licenseDeclared": r.licence,
            "copyrightText": "\n".join(r.copyrights), "primaryPackagePurpose": "LIBRARY",
            "comment": f"Linked statically; from Debian package {r.package}.",
            "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                              "referenceLocator": f"pkg:deb/debian/{r.package}@{r.version}"}]})
        for linked in (program_id, console_id):
            relationships.append({"spdxElementId": linked, "relationshipType": "STATIC_LINK",
                                  "relatedSpdxElement": runtime_id})
        for debian_name, text in r.texts.items():
            licence_id = spdx_name(debian_name)
            if licence_id.startswith("LicenseRef-"):
                extracted.setdefault(licence_id, {"licenseId": licence_id, "name": debian_name,
                                                  "extractedText": text or debian_name})
    document = {
        "spdxVersion": "SPDX-2.3", "dataLicense": "CC0-1.0", "SPDXID": "SPDXRef-DOCUMENT", "name": name,
        # Unique to this download, and the same for every build of it.
        "documentNamespace": f"urn:uuid:{uuid.uuid5(uuid.NAMESPACE_URL, 'brevlo-release:' + zip_sha)}",
        "creationInfo": {"created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
                         "creators": [f"Organization: {publisher}", "Tool: scripts/package"]},
        "packages": packages, "relationships": relationships,
    }
    if extracted:
        document["hasExtractedLicensingInfos"] = list(extracted.values())
    return document


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def json_bytes(value):
    return (json.dumps(value, indent=2, ensure_ascii=False) + "\n").encode("utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True, help="the folder to write (new)")
    parser.add_argument("--name", required=True, help="the zip's name, without .zip: also its folder")
    parser.add_argument("--version", required=True)
    parser.add_argument("--epoch", required=True, type=int)
    parser.add_argument("--compiler", required=True, help="the C++ compiler the build used")
    parser.add_argument("--publisher", required=True)
    parser.add_argument("--url", default="", help="the zip's download address; without it no manifests")
    parser.add_argument("--homepage", default="", help="the project's page, for the manifests")
    parser.add_argument("--program", required=True)
    parser.add_argument("--console", required=True, help="the program's console companion")
    parser.add_argument("files", nargs="+", help="the other files of the zip, in their order")
    a = parser.parse_args()

    runtimes = find_runtimes(a.compiler)
    with open(a.program, "rb") as f:
        program = f.read()
    with open(a.console, "rb") as f:
        console = f.read()
    entries = [(PROGRAM, program), (CONSOLE, console)]
    for path in a.files:
        with open(path, "rb") as f:
            entries.append((os.path.basename(path), f.read()))
    entries.append((NOTICES, notices_text(runtimes)))
    archive = zip_bytes(a.name, entries, a.epoch)
    zip_name, zip_sha = a.name + ".zip", sha256(archive)

    write(os.path.join(a.out, zip_name), archive)
    write(os.path.join(a.out, "SHA256SUMS"), f"{zip_sha}  {zip_name}\n".encode())
    write(os.path.join(a.out, a.name + ".spdx.json"), json_bytes(spdx_document(
        a.name, a.version, a.epoch, a.url, zip_name, zip_sha, sha256(program), sha256(console), a.publisher,
        runtimes)))
    if a.url:
        manifests = winget_manifests(a.version, a.url, a.homepage, zip_sha, a.name, a.publisher, a.epoch)
        for file_name, fields in manifests.items():
            write(os.path.join(a.out, "winget", file_name), yaml_document(fields))
        write(os.path.join(a.out, "scoop", COMMAND_ALIAS + ".json"),
              json_bytes(scoop_manifest(a.version, a.url, a.homepage, zip_sha, a.name)))
        if not a.homepage:
            print("No --homepage: the manifests name no page of the project (Scoop's main buckets ask for one).",
                  file=sys.stderr)
    else:
        print("No --url: no winget or Scoop manifest written (each needs the download's address).",
              file=sys.stderr)


if __name__ == "__main__":
    main()
