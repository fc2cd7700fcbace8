#!/usr/bin/env python3
"""Checks a Windows PE file of the build with pefile, a reader nobody here wrote.

    check_pe.py dll FILE [--property-list BIN] [--elf-library SO]
    check_pe.py exe FILE

dll: a PE32+ x86-64 DLL that exports exactly MainEntry and
PluginDataEntryFunction2 by name, carries exactly one resource of type "PIPL",
id 16000, language 1033 (whose bytes equal BIN, and the ".pipl" section of the
Linux library SO read out by objcopy), and imports only DLLs that Windows
ships. exe: a PE32+ x86-64 console program with the same import rule.

Prints one "FAIL: ..." line per problem and exits 1 when there is any.
"""
import argparse
import os
import subprocess
import sys
import tempfile

import pefile

EXPECTED_EXPORTS = ["MainEntry", "PluginDataEntryFunction2"]
PROPERTY_LIST_ID = 16000
US_ENGLISH = 1033

# DLLs that every 64-bit Windows installs, as named in an import table.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "advapi32.dll", "bcrypt.dll", "msvcrt.dll",
    "ucrtbase.dll", "ntdll.dll", "shell32.dll", "ole32.dll", "ws2_32.dll",
    "gdi32.dll", "shlwapi.dll", "crypt32.dll",
}


def is_system_dll(name):
    name = name.lower()
    # The universal C runtime's API sets are part of every Windows 10 and later.
    return name in SYSTEM_DLLS or name.startswith("api-ms-win-")


def check_header(pe, want_dll, problems):
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        problems.append("machine type is 0x%04x, not x86-64 (0x8664)" % pe.FILE_HEADER.Machine)
    if pe.OPTIONAL_HEADER.Magic != pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS:
        problems.append("optional header magic is 0x%x, not PE32+ (0x20b)" % pe.OPTIONAL_HEADER.Magic)
    is_dll = bool(pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"])
    if is_dll != want_dll:
        problems.append("file is %s a DLL" % ("not" if want_dll else "unexpectedly"))
    if not want_dll:
        console = pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"]
        if pe.OPTIONAL_HEADER.Subsystem != console:
            problems.append("subsystem is %d, not the console (%d)" % (pe.OPTIONAL_HEADER.Subsystem, console))


def check_imports(pe, problems):
    names = [entry.dll.decode("ascii", "replace") for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    if not names:
        problems.append("import table is empty or missing")
    for name in names:
        if not is_system_dll(name):
            problems.append("imports %s, which Windows does not ship" % name)
    return names


def check_exports(pe, problems):
    directory = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    if directory is None:
        problems.append("exports: no export directory")
        return
    named = []
    for symbol in directory.symbols:
        if symbol.name is None:
            problems.append("exports: ordinal %d has no name" % symbol.ordinal)
        else:
            named.append(symbol.name.decode("ascii", "replace"))
    if sorted(named) != sorted(EXPECTED_EXPORTS):
        problems.append("exports: %s, expected exactly %s" % (named, EXPECTED_EXPORTS))


def find_property_lists(pe):
    """Every (type, id, language, bytes) of resource type PIPL."""
    found = []
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for type_entry in resources.entries if resources is not None else []:
        type_name = str(type_entry.name) if type_entry.name is not None else None
        if type_name != "PIPL":
            continue
        for id_entry in type_entry.directory.entries:
            for language_entry in id_entry.directory.entries:
                data = language_entry.data.struct
                raw = pe.get_data(data.OffsetToData, data.Size)
                found.append((id_entry.name, id_entry.id, language_entry.id, raw))
    return found


def check_resource(pe, expected_bytes, problems):
    found = find_property_lists(pe)
    if len(found) != 1:
        problems.append("resource: %d resources of type PIPL, expected exactly one" % len(found))
        return None
    name, resource_id, language, raw = found[0]
    if name is not None or resource_id != PROPERTY_LIST_ID:
        problems.append("resource: PIPL has id %s, expected %d" % (name or resource_id, PROPERTY_LIST_ID))
    if language != US_ENGLISH:
        problems.append("resource: PIPL has language %s, expected %d" % (language, US_ENGLISH))
    for label, expected in expected_bytes:
        if raw != expected:
            problems.append("resource: PIPL bytes (%d) differ from %s (%d)" % (len(raw), label, len(expected)))
    return raw


def elf_property_list(library):
    objcopy = os.environ.get("OBJCOPY", "objcopy")
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "pipl.bin")
        subprocess.run([objcopy, "-O", "binary", "--only-section=.pipl", "--", library, out], check=True)
        with open(out, "rb") as f:
            return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kind", choices=["dll", "exe"])
    parser.add_argument("file")
    parser.add_argument("--property-list", help="the generated property-list bytes")
    parser.add_argument("--elf-library", help="the Linux library whose .pipl section must match")
    args = parser.parse_args()

    problems = []
    pe = pefile.PE(args.file, fast_load=True)
    pe.parse_data_directories(directories=[
        pefile.DIRECTORY_ENTRY[name] for name in (
            "IMAGE_DIRECTORY_ENTRY_IMPORT", "IMAGE_DIRECTORY_ENTRY_EXPORT", "IMAGE_DIRECTORY_ENTRY_RESOURCE")])
    check_header(pe, args.kind == "dll", problems)
    imports = check_imports(pe, problems)
    if args.kind == "dll":
        check_exports(pe, problems)
        expected = []
        if args.property_list:
            with open(args.property_list, "rb") as f:
                expected.append(("the generated property list", f.read()))
        if args.elf_library:
            section = elf_property_list(args.elf_library)
            if not section:
                problems.append("the Linux library %s has no .pipl section" % args.elf_library)
            expected.append(("the Linux library's .pipl section", section))
        raw = check_resource(pe, expected, problems)
        if raw is not None:
            print("resource PIPL %d, language %d: %d bytes" % (PROPERTY_LIST_ID, US_ENGLISH, len(raw)))
    print("imports: %s" % ", ".join(imports))
    for problem in problems:
        print("FAIL: %s" % problem)
    if problems:
        return 1
    print("PASS: %s" % args.file)
    return 0


if __name__ == "__main__":
    sys.exit(main())
