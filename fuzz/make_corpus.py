#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

The store seeds follow the input layout described in store_input.h: a
22-byte header, then TWPLAN.DAT, ZORVELIX.DAT, a raw TWCFIG.DAT, the list
file and the editor's keys. Every store target reads that layout, so each
gets every store seed.
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MARKER = b"Imagination" + bytes([0xB5, 0x7A, 0xD3, 0x2E, 0x91, 0x4C, 0xE8, 0x63])


def text_field(text, zero_after):
    data = bytes([len(text)]) + text
    if zero_after and len(text) < 41:
        data += b"\0"
    return data.ljust(42, b"\0")


def planet(name, sector, active, wanderer, slot, stocks=(10, 20, 30, 400, 500, 600), credits=12.5):
    record = bytearray(172)
    record[0:42] = text_field(name, wanderer)
    if wanderer:
        record[42] = 11
        record[43:62] = MARKER
        record[62] = 0
        record[84:88] = bytes([0xBD, 0xE8, 0x10, 0x05])
    else:
        record[42:84] = text_field(b"Rylos Dex", False)
        record[84:88] = bytes([0x11, 0x22, 0x33, 0x44])
    record[88:112] = struct.pack("<6i", *stocks)
    record[115] = 3
    record[116:120] = struct.pack("<i", 750)
    record[120] = 1
    record[121:123] = struct.pack("<h", sector)
    record[123] = active
    record[130:138] = struct.pack("<d", credits)
    for i in range(32):  # the game's own tail bytes, never zero
        record[140 + i] = (slot * 31 + i * 7 + 0x40) % 255 + 1
    record[171] &= 0xF8  # no stamping unless a seed asks for it
    return bytes(record)


def regen(revive=0, commodity=2, ore=100, org=100, equ=100, colonists=60, credit_mode=2, credit=0,
          fighter_mode=2, fighters=0):
    return struct.pack("<hhiiiihihh", revive, commodity, ore, org, equ, colonists, credit_mode, credit,
                       fighter_mode, fighters)


def store_seed(planet_bytes, regen_bytes=None, config_mode=1, sectors=1000, flags=0, seed=1234, count=b"3",
               editor1=b"", editor2=b"", list_bytes=b"", raw_config=b"", change_offset=18, chosen_slot=1,
               move=0, change_bits=0x41):
    count = count.ljust(3, b"\0")[:3]
    header = struct.pack("<H", len(planet_bytes))
    header += struct.pack("<H", 0xFFFF if regen_bytes is None else len(regen_bytes))
    header += bytes([config_mode]) + struct.pack("<h", sectors) + bytes([flags])
    header += struct.pack("<H", seed) + count + bytes([len(editor1), len(editor2), change_offset, chosen_slot])
    header += struct.pack("<H", len(list_bytes)) + bytes([len(raw_config), move, change_bits])
    assert len(header) == 22
    body = planet_bytes + (regen_bytes or b"") + (raw_config if config_mode == 2 else b"") + list_bytes
    return header + body + editor1 + editor2


# Header flags (byte 7) and the move byte (byte 20).
STAMP, REGEN_COPIES, USE_LIST, LOWER_NAMES, NO_PLANET_FILE = 1, 2, 4, 8, 16
BACKUP, BACKUP_LINKED, GAME_TAKES_SLOT = 32, 64, 128
MOVE_INTERACTIVE, MOVE_WRITES_FAIL = 1, 2


def move_failing_after(records, interactive=False):
    return MOVE_WRITES_FAIL | (MOVE_INTERACTIVE if interactive else 0) | (records << 2)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


STORE_TARGETS = ("fuzz_planet_store", "fuzz_creation", "fuzz_regen_editor", "fuzz_move",
                 "fuzz_count_report_revive")


def write_store(name, data):
    for target in STORE_TARGETS:
        write(target, name, data)


def store_corpus():
    three = (planet(b"Home", 1, 1, False, 0) + planet(b"Drifter", 17, 1, True, 1)
             + planet(b"Terra", 5, 1, False, 2))
    write_store("three-records", store_seed(three))
    regens = regen() + regen(revive=1, commodity=1, ore=-5, colonists=-7, credit_mode=1, credit=99,
                             fighter_mode=1, fighters=-1) + regen()
    write_store("three-records-regens", store_seed(three, regens))

    mixed = (planet(b"Home", 1, 0, True, 0) + planet(b"Lost", 4, 0, True, 1)
             + planet(b"A" * 41, 9, 1, True, 2) + planet(b"Free", 0, 0, False, 3)
             + planet(b"Wide", 32000, 1, True, 4, stocks=(2**31 - 1, 5, -2**31, 2**31 - 10, 0, 7), credits=1e300)
             + planet(b"Spare", 0, 0, False, 5)) + b"\x33" * 100
    mixed_regens = (regen() + regen(revive=1) + regen(ore=2**31 - 1, colonists=100) + regen()
                    + regen(commodity=2, ore=100, fighters=-32768) + regen())
    list_text = b"Alpha\r\nBeta\n\n" + b"G" * 45 + b"\nrest\x1a ignored\n"
    editor1 = b"ab" + b"C123\r" + b"+" + b"Jxyz\r" + b"-" + b"\x00\x3b" + b"x" + b"\x00\x53" + b"h-77\r\x1b"
    editor2 = b"ABGI" + b"F90001\r" + b"E\x08\x08-3\x00\x4b4\r" + b"\x1b"
    write_store("mixed-list-editor",
          store_seed(mixed, mixed_regens, flags=USE_LIST, sectors=1, count=b"9", editor1=editor1,
                     editor2=editor2, list_bytes=list_text, chosen_slot=2))
    write_store("rebuild-trailing",
          store_seed(mixed, mixed_regens[:70], sectors=20, count=b"-2", editor1=b"\x00\x53\x00\x53\x00\x53"))
    stamped = bytearray(mixed)
    for slot in (0, 3, 5):
        stamped[slot * 172 + 171] |= 1 | (2 if slot != 3 else 0) | (4 if slot == 5 else 0)
    write_store("stamped-lower-names",
          store_seed(bytes(stamped), None, flags=STAMP | LOWER_NAMES, sectors=300, count=b"2"))
    write_store("no-planet-file", store_seed(three, regens, flags=NO_PLANET_FILE))
    write_store("short-config",
          store_seed(three, b"", config_mode=2, raw_config=bytes(range(125))))
    write_store("tiny-planet-file", store_seed(b"\x01" * 100, regen() + b"\x02" * 10))
    write_store("tiny-planet-file-no-regen-file",
          store_seed(b"\x01" * 100, None, flags=BACKUP, editor2=b"A\x1b"))

    # ZORVELIX.DAT set aside: an older ZORVELIX.BAK is replaced, or kept when
    # the file holds only copies of its record 0, or is the file itself.
    write_store("backup-replaced",
          store_seed(mixed, mixed_regens[:90], flags=BACKUP, sectors=50))
    write_store("backup-kept",
          store_seed(mixed, regen(revive=1, ore=7) * 4 + b"\x09" * 5, flags=BACKUP | REGEN_COPIES, sectors=50))
    write_store("backup-linked",
          store_seed(mixed, mixed_regens[:60], flags=BACKUP | BACKUP_LINKED | LOWER_NAMES, sectors=50))
    write_store("backup-linked-in-line",
          store_seed(mixed, mixed_regens, flags=BACKUP | BACKUP_LINKED, sectors=50, editor1=b"Ab+Bc\x1b",
                     editor2=b"I\x1b"))

    # The game takes the slot a creation is about to plant into.
    write_store("game-takes-slot",
          store_seed(mixed, mixed_regens, flags=GAME_TAKES_SLOT | USE_LIST, sectors=9, count=b"4",
                     list_bytes=list_text))
    write_store("game-takes-last-slot",
          store_seed(three[:2 * 172] + planet(b"Gone", 3, 0, False, 2), None, flags=GAME_TAKES_SLOT, count=b"1"))

    # The move: interactive, and with writes that fail part of the way.
    many = b"".join(planet(b"W%d" % i, i, i % 3 != 0, True, i) for i in range(12))
    many_regens = b"".join(regen(revive=i % 2, ore=i) for i in range(12))
    write_store("move-interactive",
          store_seed(many, many_regens, sectors=30, move=MOVE_INTERACTIVE))
    write_store("move-writes-fail",
          store_seed(many, many_regens, sectors=30, move=move_failing_after(3)))
    write_store("move-writes-fail-at-once",
          store_seed(many, many_regens, sectors=30, move=move_failing_after(0, interactive=True)))


def list_corpus():
    seeds = {
        "names": b"Alpha\r\nBeta\nGamma",
        "long-lines": b"x" * 68 + b"\n" + b"y" * 69 + b"\n" + b"z" * 150 + b"\nlast\n",
        "eof-byte": b"one\r\n\r\ntwo\x1athree\n",
        "zero-and-cr": b"ab\0cd\n\r\r\nef\rgh\n",
        "big": b"".join(b"Planet %04d\r\n" % i for i in range(400)),
        "utf8": "\ufeffCafé\r\nEspaña €\n東京🚀\n".encode() + "é".encode() * 45 + b"\n\xe9t\xc3\n\xc3\r\xa9\n",
    }
    for i, (name, content) in enumerate(seeds.items()):
        write("fuzz_list_file", name, bytes([i * 3, i * 7 + 1]) + content)


def key_corpus():
    seeds = {
        "arrows": b"\x1b[A\x1b[B\x1bOC\x1b[1;5D\x1b[3~\x1b[11~\x1b[[A",
        "text": b"Hello, world!\r\n\r\x7f\x08\t",
        "escape": b"\x1b\x1b[\x1bO\x1bx\x1b[200~paste\x1b[201~",
        "utf8": "é ü ░▒▓ │ ☺ \u00a0".encode() + b"\xc3\x28\xe2\x82",
        "rxvt": b"\x1b[2^\x1b[5$\x1bOa\x1b[c\x1b[?1;2c\x1b[12;40R\x1b[Z\x1bOM\x1bOp",
        "latin1": b"\xe9\xfc\xa0\xff\x00\x1b",
    }
    for i, (name, content) in enumerate(seeds.items()):
        write("fuzz_key_decoder", name, bytes([1 if name == "latin1" else 0, i * 37]) + content)


def number_corpus():
    seeds = {
        "plain": (7, b"  -123abc"),
        "limits": (11, b"2147483647\r-2147483648\r2147483648\r"),
        "signs": (4, b"+0007\r- 5\r--1\r\t\v\f 42\r"),
        "editing": (8, b"12\x08\x083\x00\x4b4\x00\x3b5\r\x1b9\r"),
        "long": (255, b"9" * 300 + b"\r"),
        "one": (1, b"abc\r\r"),
    }
    for name, (capacity, content) in seeds.items():
        write("fuzz_number_entry", name, bytes([capacity - 1]) + content)


def fnv(data):
    value = 14695981039346656037
    for byte in data:
        value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return value


def journal_block(entries, planet_name=b"TWPLAN.DAT", planet_size=10320, planet_number=1):
    """A block of the record journal (store/journal_format.h)."""
    payload = bytes([len(planet_name)]) + planet_name + struct.pack("<Qq", planet_size, planet_number)
    payload += bytes([0]) + struct.pack("<QQ", 0, 0)
    for target, offset, before, after in entries:
        payload += bytes([target]) + struct.pack("<QH", offset, len(after)) + before + after
    header = b"ORBJBLK\n" + struct.pack("<II", len(payload), len(entries)) + struct.pack("<Q", fnv(payload))
    return header + struct.pack("<Q", fnv(header)) + payload


def journal_header(state=1):
    header = b"ORBJNL2\n" + struct.pack("<I", state) + bytes(12)
    return header + struct.pack("<Q", fnv(header))


def journal_corpus():
    # A journal that the writer makes (byte 0 odd): the damage, where, the
    # number of writes, then per write its length, bytes before the page
    # boundary, state (and block), cut, and its new bytes.
    def made(damage, where, writes, fill):
        data = bytes([1, damage]) + struct.pack("<H", where) + bytes([len(writes) - 1])
        for length, before, state, cut in writes:
            data += bytes([length - 2, before - 1, state, cut - 1]) + bytes((fill + i) % 256 for i in range(length))
        return data
    seeds = {
        "one-cut": made(0, 0, [(100, 50, 2, 30)], 9),
        "three-blocks": made(0, 0, [(140, 108, 2, 108), (60, 10, 1 | 4, 5), (30, 20, 3 | 8, 11)], 77),
        "cut-short": made(1, 150, [(140, 108, 2, 108), (60, 10, 2 | 4, 5)], 3),
        "flipped": made(2, 70, [(40, 20, 2, 20)], 200),
        "marked-done": made(3, 0, [(140, 100, 2, 40), (90, 30, 0 | 4, 12)], 41),
    }
    # Arbitrary journals (byte 0 even): the planet file's length, the file,
    # then the journal.
    planet = bytes((i * 13) % 256 for i in range(10320))
    entry = (0, 4096 - 20, planet[4076:4116], bytes(40))
    arbitrary = {
        "well-formed": journal_header() + journal_block([entry]),
        "well-formed-done": journal_header(2) + journal_block([entry]),
        "earlier-version": b"ORBJNL1\n" + bytes(40),
        "garbage": bytes(range(256)) * 3,
        "zero-tail": journal_header() + journal_block([entry]) + bytes(100),
    }
    for name, data in seeds.items():
        write("fuzz_journal", name, data)
    for name, journal in arbitrary.items():
        write("fuzz_journal", name, bytes([0]) + struct.pack("<H", len(planet)) + planet + journal)


if __name__ == "__main__":
    store_corpus()
    list_corpus()
    key_corpus()
    number_corpus()
    journal_corpus()
