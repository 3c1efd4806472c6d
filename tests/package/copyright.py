"""Checks a Debian copyright file: machine-readable (DEP-5), every file
under a licence whose text it holds, and that text the one of LICENSE.

    copyright.py COPYRIGHT LICENSE
"""
import re
import sys

from debian.copyright import Copyright, MachineReadableFormatError


def words(text):
    # Wrapping and DEP-5's " ." for empty lines aside.
    return re.sub(r"\s+", " ", re.sub(r"^\s*\.\s*$", "", text, flags=re.M)).strip()


def main(copyright_path, license_path):
    try:
        with open(copyright_path, encoding="utf-8") as f:
            c = Copyright(f, strict=True)
    except (MachineReadableFormatError, ValueError) as e:
        return f"{copyright_path}: not machine-readable: {e}"
    if c.header.format != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
        return f"{copyright_path}: Format is {c.header.format!r}, not DEP-5's 1.0"
    texts = {p.license.synopsis: p.license.text for p in c.all_license_paragraphs()}
    files = list(c.all_files_paragraphs())
    if not files or files[0].files != ("*",):
        return f"{copyright_path}: the first Files paragraph is not for *"
    for p in files:
        text = p.license.text or texts.get(p.license.synopsis, "")
        if not text.strip():
            return f"{copyright_path}: no text for the licence {p.license.synopsis} of {' '.join(p.files)}"
        if not p.copyright:
            return f"{copyright_path}: no Copyright for {' '.join(p.files)}"

    with open(license_path, encoding="utf-8") as f:
        license = f.read()
    body = license[license.find("Permission is hereby granted"):]
    text = texts.get(files[0].license.synopsis) or files[0].license.text
    if words(text) != words(body):
        return f"{copyright_path}: the text of {files[0].license.synopsis} is not the one of {license_path}"
    holder = re.search(r"^Copyright \(c\) (.+)$", license, re.M)
    if not holder or holder.group(1) not in files[0].copyright:
        return f"{copyright_path}: Copyright is {files[0].copyright!r}, not the holder in {license_path}"
    return None


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: copyright.py COPYRIGHT LICENSE")
    error = main(sys.argv[1], sys.argv[2])
    if error:
        sys.exit(error)
