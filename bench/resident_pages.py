"""The footprint of a process tree: its distinct resident pages.

Every page frame that a process of the tree has in memory counts once, however many of the
processes map it (a shared library, the renderer's shared memory with the browser side) and
whatever other processes of the machine map it too. The frames are read from
/proc/<pid>/pagemap (the frame numbers need root, CAP_SYS_ADMIN); only the mappings that
smaps reports with resident pages are read, since the engine reserves terabytes of address
space that hold nothing."""

import os
import struct

PAGE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
FRAME = (1 << 55) - 1


def descendants(root):
    """The pids of every process below `root`."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except (FileNotFoundError, ProcessLookupError):
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def _resident_ranges(pid):
    """(start, end) of each mapping of `pid` with resident pages."""
    ranges, current = [], None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            first = line.split(None, 1)[0]
            if "-" in first and not first.endswith(":"):
                start, end = (int(x, 16) for x in first.split("-"))
                current = (start, end)
            elif first == "Rss:" and current and int(line.split()[1]) > 0:
                ranges.append(current)
    return ranges


def frames(pid):
    """The set of page frames resident for `pid` (empty once it is gone)."""
    found = set()
    try:
        ranges = _resident_ranges(pid)
        with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            for start, end in ranges:
                pagemap.seek(start // PAGE * 8)
                data = pagemap.read((end - start) // PAGE * 8)
                for (entry,) in struct.iter_unpack("<Q", data):
                    if entry & PRESENT:
                        found.add(entry & FRAME)
    except (FileNotFoundError, ProcessLookupError):
        return set()
    if found == {0}:
        raise PermissionError("the page frames need root (CAP_SYS_ADMIN)")
    return found


def footprint_mib(root):
    """Distinct resident pages of `root` and all its descendants, in MiB."""
    pages = set()
    for pid in [root] + descendants(root):
        pages |= frames(pid)
    return len(pages) * PAGE / 2**20
