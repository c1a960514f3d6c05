r"""Wine's registry text files (system.reg, user.reg and the launcher's store), read and
written by the tests, the demo and the benchmarks.

Keys are named with one backslash between their parts (the file doubles it); values are
str for strings, int for dwords and the raw text after "=" for any other type. Escapes
follow Wine: \\, \" (\[ and \] in key names), \a ... \e, octal, and \x with up to four hex
digits for one UTF-16 code unit, so that a character beyond the BMP is a pair of them.
"""

from pathlib import Path

HEADER = "WINE REGISTRY Version 2"
# The time Wine writes after a key's name; any fixed one does for files made here.
KEY_TIME = 1700000000

_LETTERS = {"a": "\a", "b": "\b", "t": "\t", "n": "\n", "v": "\v", "f": "\f", "r": "\r", "e": "\x1b"}
_ESCAPED_CONTROLS = {ord(code): letter for letter, code in _LETTERS.items()}
_HEX = "0123456789abcdefABCDEF"


def escape(text, special='"'):
    """`text` as Wine writes it inside quotes (`special` '"') or brackets ('[]')."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\" or ch in special:
            out.append("\\" + ch)
        elif code < 0x20:
            letter = _ESCAPED_CONTROLS.get(code)
            out.append("\\" + letter if letter else "\\%03o" % code)
        elif code > 0x7F:
            out.extend("\\x%04x" % unit for unit in _units(ch))
        else:
            out.append(ch)
    return "".join(out)


def unescape(line, pos, end):
    """Reads an escaped text from `pos` up to the unescaped `end` character; returns the
    text and the index after `end`."""
    units = []  # UTF-16 code units, so that \x surrogates pair up
    i = pos
    while i < len(line):
        ch = line[i]
        if ch == end:
            return b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le", "surrogatepass"), i + 1
        i += 1
        if ch == "\\" and i < len(line):
            ch = line[i]
            if ch == "x" and i + 1 < len(line) and line[i + 1] in _HEX:
                digits = _take(line, i + 1, _HEX, 4)
                units.append(int(digits, 16))
                i += 1 + len(digits)
                continue
            if ch in "01234567":
                digits = _take(line, i, "01234567", 3)
                units.append(int(digits, 8))
                i += len(digits)
                continue
            ch = _LETTERS.get(ch, ch)  # any other character stands for itself
            i += 1
        units.extend(_units(ch))
    raise ValueError(f"no closing {end} in {line!r}")


def _take(line, pos, allowed, most):
    end = pos
    while end < len(line) and end - pos < most and line[end] in allowed:
        end += 1
    return line[pos:end]


def _units(ch):
    """The UTF-16 code units of one character."""
    data = ch.encode("utf-16-le")
    return [int.from_bytes(data[k:k + 2], "little") for k in range(0, len(data), 2)]


def parse(text):
    """A registry file's text as (first line, {key: {value name: value}}). Names keep
    their case."""
    lines = text.splitlines()
    keys = {}
    current = None
    for line in lines[1:]:
        if line.startswith("["):
            name, _ = unescape(line, 1, "]")
            current = keys.setdefault(name, {})
        elif line.startswith('"') and current is not None:
            name, after = unescape(line, 1, '"')
            data = line[after + 1:]  # past the "="
            if data.startswith('"'):
                current[name], _ = unescape(data, 1, '"')
            elif data.startswith("dword:"):
                number = int(data[6:], 16)
                current[name] = number - (1 << 32) if number >= 1 << 31 else number  # signed, as the launcher reads it
            else:
                current[name] = data
    return (lines[0] if lines else ""), keys


def get(mapping, name, default=None):
    """A key of parse()'s result, or a value of one key, by a name that compares without
    regard to case, as Wine's names do."""
    return next((v for k, v in mapping.items() if k.lower() == name.lower()), default)


def read(path):
    """parse() of a file."""
    return parse(Path(path).read_text(encoding="utf-8"))


def value_line(name, value):
    """One value as its file line: bool and int as a dword, anything else as a string."""
    if isinstance(value, (bool, int)):
        return f'"{escape(name)}"=dword:{int(value) & 0xFFFFFFFF:08x}'  # two's complement, as Wine writes
    return f'"{escape(name)}"="{escape(value)}"'


def key_line(key):
    """A key's header line; the backslashes between its parts come out doubled."""
    return f"[{escape(key, '[]')}] {KEY_TIME}"


def format(keys, root, arch="win64"):
    """A registry file's text: `keys` maps a key to {value name: value}; `root` is what
    the keys are relative to (REGISTRY\\Machine, REGISTRY\\User\\<sid>)."""
    lines = [HEADER, f";; All keys relative to {escape(root, ']')}", "", f"#arch={arch}"]
    for key, values in keys.items():
        lines += ["", key_line(key)]
        lines += [value_line(name, value) for name, value in values.items()]
    return "\n".join(lines) + "\n"


def write(path, keys, root, arch="win64"):
    Path(path).write_text(format(keys, root, arch), encoding="utf-8")


def set_value(path, key, name, value):
    """Sets one value of an existing file in place, adding it (and its key) when missing.
    Key and value names compare without regard to case, and a stored name keeps its own,
    as in Wine."""
    lines = Path(path).read_text(encoding="utf-8").splitlines()
    start = next((i for i, line in enumerate(lines)
                  if line.startswith("[") and unescape(line, 1, "]")[0].lower() == key.lower()), None)
    if start is None:
        lines += ["", key_line(key), value_line(name, value)]
    else:
        end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")), len(lines))
        for i in range(start + 1, end):
            stored = unescape(lines[i], 1, '"')[0] if lines[i].startswith('"') else None
            if stored is not None and stored.lower() == name.lower():
                lines[i] = value_line(stored, value)
                break
        else:
            lines.insert(start + 1, value_line(name, value))
    Path(path).write_text("\n".join(lines) + "\n", encoding="utf-8")
