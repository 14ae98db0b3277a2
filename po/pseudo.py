#!/usr/bin/env python3
"""Makes the pseudo-translation of the game's catalogue, for the tests.

Every line of every text comes out accented, a third longer and in brackets:
"Neues Spiel" becomes "[Ñéúéš Špíél~~~~]". A German text the game shows without
gettext has no brackets, one cut off has lost its "]", and one that takes a
third more room shows where the dialogs are too tight.

What the program or the player must read as written stays as it is:
printf's and Fill's placeholders (%s, %d, %4d, %12.3f, %%), a menu's "&" with
its letter, the accelerator text after a "\\t", line breaks ("\\n", "\\r") and
the spaces around a line, options (--data), environment variables, paths
and file names, words in capitals (OK, ORDNER) and names with digits
(tarvik3d, F1).

The accents are the Windows-1252 letters, which every font of the game has
(the dialogs', the read-outs'), so the texts stay readable everywhere.

    po/pseudo.py TEMPLATE.pot OUTPUT.po LANGUAGE
"""
import math
import re
import sys

ACCENTED = str.maketrans(
    "aAcCdDeEfiInNoOsSuUyYzZ",
    "áÁçÇðÐéÉƒíÍñÑóÓšŠúÚýÝžŽ",
)

PADDING = "~"

PLACEHOLDER = r"%(?:\d+\$)?[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|L|q|j|z|t)?[diouxXeEfFgGaAcspn%]"
# Kept as written: placeholders; "&&" and "&" with the letter it marks;
# options; runs of path characters that name a path or a file; words in
# capitals; names mixing letters and digits.
KEPT = re.compile(
    "|".join(
        [
            PLACEHOLDER,
            r"&&|&.",
            r"--[A-Za-z][\w-]*",
            r"(?<![\w$~./-])[$~/][\w$~./-]*",
            r"(?<![\w$~./-])[\w.-]+/(?![\w$~./-])",
            r"\b[\w-]+\.[a-z]{2,4}\b",
            r"\b[A-Z][A-Z0-9_]+\b",
            r"\b(?=[A-Za-z_]*\d)(?=\d*[A-Za-z])\w+\b",
        ]
    )
)


def accent(text):
    out, at = [], 0
    for kept in KEPT.finditer(text):
        out.append(text[at : kept.start()].translate(ACCENTED))
        out.append(kept.group(0))
        at = kept.end()
    out.append(text[at:].translate(ACCENTED))
    return "".join(out)


def pseudo_line(line):
    lead = len(line) - len(line.lstrip())
    trail = len(line) - len(line.rstrip())
    core = line[lead : len(line) - trail]
    if not core:
        return line
    label, tab, accelerator = core.partition("\t")
    padding = PADDING * max(1, math.ceil(len(label) / 3))
    return line[:lead] + "[" + accent(label) + padding + tab + accelerator + "]" + line[len(line) - trail :]


def pseudo(text):
    # Each line on its own: a message's second line is as easy to tell.
    parts = re.split(r"(\r\n|\r|\n)", text)
    return "".join(part if i % 2 else pseudo_line(part) for i, part in enumerate(parts))


ESCAPES = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def unquote(line):
    body = line[line.index('"') + 1 : line.rindex('"')]
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), "\\" + m.group(1)), body)


def quote(text):
    text = text.replace("\\", "\\\\").replace('"', '\\"')
    text = text.replace("\n", "\\n").replace("\t", "\\t").replace("\r", "\\r")
    return '"' + text + '"'


def entries(lines):
    """The template's entries: (comments, {keyword: text})."""
    comments, fields, key = [], {}, None
    for raw in lines + [""]:
        line = raw.rstrip("\n")
        if not line.strip():
            if fields:
                yield comments, fields
            comments, fields, key = [], {}, None
        elif line.startswith("#~"):
            continue  # obsolete
        elif line.startswith("#"):
            comments.append(line)
        elif line.startswith('"'):
            fields[key] += unquote(line)
        else:
            key = line.split(None, 1)[0]
            fields[key] = unquote(line)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.rstrip().splitlines()[-1].strip())
    template, output, language = sys.argv[1:]
    with open(template, encoding="utf-8") as f:
        lines = f.readlines()
    out = [
        "# The pseudo-translation of Tarvik 3D, made from the catalogue at build time.",
        'msgid ""',
        'msgstr ""',
        quote("Project-Id-Version: Tarvik 3D\n"),
        quote("PO-Revision-Date: 2000-01-01 00:00+0000\n"),
        quote("Last-Translator: po/pseudo.py\n"),
        quote("Language-Team: none\n"),
        quote("Language: %s\n" % language),
        quote("MIME-Version: 1.0\n"),
        quote("Content-Type: text/plain; charset=UTF-8\n"),
        quote("Content-Transfer-Encoding: 8bit\n"),
        quote("Plural-Forms: nplurals=2; plural=(n != 1);\n"),
        "",
    ]
    for comments, fields in entries(lines):
        msgid = fields.get("msgid", "")
        if not msgid:
            continue  # the header
        out += [c for c in comments if c.startswith("#:")]
        flags = [c for c in comments if c.startswith("#,")]
        flags = [", ".join(f for f in c[2:].replace(" ", "").split(",") if f and f != "fuzzy") for c in flags]
        out += ["#, " + f for f in flags if f]
        if "msgctxt" in fields:
            out.append("msgctxt " + quote(fields["msgctxt"]))
        out.append("msgid " + quote(msgid))
        if "msgid_plural" in fields:
            out.append("msgid_plural " + quote(fields["msgid_plural"]))
            out.append("msgstr[0] " + quote(pseudo(msgid)))
            out.append("msgstr[1] " + quote(pseudo(fields["msgid_plural"])))
        else:
            out.append("msgstr " + quote(pseudo(msgid)))
        out.append("")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
