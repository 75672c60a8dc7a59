#!/usr/bin/env python3
"""Checks that every #include "..." of the program and the library points down.

The tree is built in rooms, one folder each, stacked in the order of ROOMS
below: a room may include its own files and those of the rooms it names
under "uses" and, through them, of every room below those. An include that
points up or sideways, or a file in a folder that is no room, fails the check
with its file and line. Cycles between folders are reported too.

    tools/check-layers.py              check the tree (exit 1 on a finding)
    tools/check-layers.py --self-test  prove that the check catches an
                                       include against the order and a cycle
"""

import os
import re
import sys
import tempfile

# The rooms, from the bottom up. Each row: the folder, the rooms it uses
# directly, what it holds. A room listed may only use rooms listed before it,
# so the table itself holds no cycle. The README's layout section shows the
# program's rooms in the same order.
ROOMS = [
    # --- the shared base and the platform stand-ins
    ("common", [], "routines both deliverables share: numbers as text, errors, keyed collection"),
    ("platform/clock", ["common"], "the replaceable clock"),
    ("platform/profile", ["common"], "INI files: the profile cache and the INI routines"),
    ("platform/automation", ["common"], "automation objects created by name"),
    ("platform/wordproc", ["common"], "the word-processor document"),
    ("platform/gpib", ["platform/clock"], "the system's GPIB library"),
    ("platform/serial", ["platform/clock", "platform/profile"], "serial lines"),
    ("platform/printer", ["platform/profile"], "the printer and print files"),
    ("platform/ui", ["platform/clock"], "dialogs, message boxes, design units"),
    ("platform", ["platform/automation", "platform/wordproc", "platform/gpib",
                  "platform/serial", "platform/printer", "platform/ui"],
     "the platform stand-ins as a whole"),
    # --- the driver library
    ("driverlib/transport", ["platform/gpib", "platform/serial", "platform/printer", "platform/ui"],
     "GPIB and serial transports"),
    ("driverlib/acsource", ["driverlib/transport", "platform/automation"], "AC source and AC switch drivers"),
    ("driverlib/generators", ["driverlib/acsource"], "power-quality generator drivers"),
    ("driverlib/scopes", ["driverlib/generators"], "oscilloscope drivers"),
    ("driverlib", ["driverlib/scopes"], "the library's classes registered by name"),
    # --- the simulated instruments
    ("sim", ["platform"], "simulated instruments"),
    ("sim/simbench", ["sim"], "the simulated bench program"),
    # --- the program
    ("vantor/forms", ["platform"], "form declarations: the main window's controls, its status-bar panels, the control arrays, the pictures"),
    ("vantor/base", ["vantor/forms"], "globals and the main window made on first use, texts, option rules and setup parameters, shell routines, printing helpers"),
    ("vantor/model", ["vantor/base"], "the test model, its timing and waits, the coil data, the engine interface"),
    ("vantor/links", ["vantor/model"], "the instrument links, their settings window and their errors"),
    ("vantor/config", ["vantor/links"], "the system configuration and its windows"),
    ("vantor/engines", ["vantor/config"], "the test engines"),
    ("vantor/preview", ["vantor/engines"], "the test preview graph"),
    ("vantor/reports", ["vantor/engines"], "reports: view, file, printout, export"),
    ("vantor/editor", ["vantor/preview", "vantor/reports"], "the test editor: builder and handlers"),
    ("vantor/sequencebar", ["vantor/editor"], "the sequence bar and the run display, the test comment"),
    ("vantor/mainwindow", ["vantor/sequencebar"], "the main window's behaviour: its building, run control, views, test files, user rights"),
    ("vantor/automation", ["vantor/mainwindow"], "remote control over D-Bus and the sequencer"),
    ("vantor/shell", ["vantor/automation"], "the application: start-up, close-down, the shell's dialogs"),
    ("vantor", ["vantor/shell"], "the program's entry point"),
    # --- above everything
    ("tests", ["vantor", "driverlib", "sim/simbench"], "tests, their fixtures and support"),
    ("bench", ["tests"], "benchmarks (they reuse the tests' support)"),
]

# Includes the order does not allow but the tree still holds, each a debt
# named here: (from room, to room, why). None is left; a room that calls up
# declares a hook instead.
EXCEPTIONS = [
]

SCANNED = ["common", "platform", "driverlib", "sim", "vantor", "bench", "tests"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".cpp", ".hpp", ".cc")


def table_problems(rooms):
    seen, problems = set(), []
    for folder, uses, _ in rooms:
        for used in uses:
            if used not in seen:
                problems.append(f"table: room {folder} uses {used}, which is not listed below it")
        if folder in seen:
            problems.append(f"table: room {folder} listed twice")
        seen.add(folder)
    return problems


def allowed_below(rooms):
    below = {}
    for folder, uses, _ in rooms:
        reach = set()
        for used in uses:
            reach.add(used)
            reach |= below.get(used, set())
        below[folder] = reach
    return below


def room_of(path, rooms):
    """The room of a file: the deepest room folder holding it, or None."""
    folders = {folder for folder, _, _ in rooms}
    directory = os.path.dirname(path)
    while directory:
        if directory in folders:
            return directory
        directory = os.path.dirname(directory)
    return None


def scan(root, injected=None):
    """Yields (file, line number, included file) for every quoted include
    that names a file of the tree (generated files, like moc output, are
    left out). `injected` adds lines to files, as if they were written there."""
    for top in SCANNED:
        for directory, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as source:
                    lines = source.read().splitlines()
                lines += (injected or {}).get(relative, [])
                for number, line in enumerate(lines, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if os.path.isfile(os.path.join(root, target)):
                        yield relative, number, os.path.normpath(target)
                    else:
                        beside = os.path.normpath(os.path.join(os.path.dirname(relative), target))
                        if os.path.isfile(os.path.join(root, beside)):
                            yield relative, number, beside


def folder_cycles(edges):
    """The strongly connected groups of more than one folder (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    graph = {}
    for source, target in edges:
        graph.setdefault(source, set()).add(target)
        graph.setdefault(target, set())

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for following in sorted(graph[node]):
            if following not in index:
                visit(following)
                low[node] = min(low[node], low[following])
            elif following in on_stack:
                low[node] = min(low[node], index[following])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def check(root, rooms=ROOMS, exceptions=EXCEPTIONS, injected=None):
    """The findings, one line each; none when the tree keeps the order."""
    findings = table_problems(rooms)
    below = allowed_below(rooms)
    excused = {(source, target) for source, target, _ in exceptions}
    used_exceptions = set()
    edges = set()
    for relative, number, target in scan(root, injected):
        source_room = room_of(relative, rooms)
        target_room = room_of(target, rooms)
        if source_room is None:
            findings.append(f"{relative}:{number}: the folder {os.path.dirname(relative)} is no room of the table")
            continue
        if target_room is None:
            findings.append(f"{relative}:{number}: includes {target}, whose folder is no room of the table")
            continue
        if source_room == target_room:
            continue
        edges.add((os.path.dirname(relative), os.path.dirname(target)))
        if target_room in below[source_room]:
            continue
        if (source_room, target_room) in excused:
            used_exceptions.add((source_room, target_room))
            continue
        direction = "up" if source_room in below.get(target_room, set()) else "sideways"
        findings.append(f"{relative}:{number}: includes {target}: {source_room} may not use "
                        f"{target_room} ({direction})")
    for source, target, _ in exceptions:
        if (source, target) not in used_exceptions:
            findings.append(f"exception {source} -> {target} is no longer needed: remove it from the table")
    for group in folder_cycles(edges):
        findings.append("cycle between folders (each reaches the others): " + ", ".join(group))
    return findings


def self_test(root):
    """Runs the check on the tree with includes added against the order, and
    on a tiny tree of its own; fails unless each finding shows up."""
    failures = []
    clean = check(root)
    if clean:
        failures.append("the tree itself does not pass the check:\n  " + "\n  ".join(clean))

    # An upward include in the lowest program room, and one sideways between
    # two peers of the library: each must be named with its file and line.
    lowest = next(name for name in sorted(os.listdir(os.path.join(root, "vantor/base")))
                  if name.endswith(".cpp"))
    upward_file = f"vantor/base/{lowest}"
    injected = {upward_file: ['#include "vantor/shell/Main.h"'],
                "platform/clock/Clock.cpp": ['#include "platform/profile/Profile.h"']}
    findings = check(root, injected=injected)
    upward_line = sum(1 for _ in open(os.path.join(root, upward_file), encoding="utf-8", errors="replace")) + 1
    if not any(f.startswith(f"{upward_file}:{upward_line}: ") and "(up)" in f for f in findings):
        failures.append(f"an upward include in {upward_file} was not reported: {findings}")
    if not any(f.startswith("platform/clock/Clock.cpp:") and "(sideways)" in f for f in findings):
        failures.append(f"a sideways include in platform/clock was not reported: {findings}")

    # A tiny tree of its own: two rooms that include each other, a folder
    # outside the table, and an unused exception.
    rooms = [("common", [], ""), ("platform/ui", ["common"], ""), ("vantor/model", ["platform/ui"], "")]
    with tempfile.TemporaryDirectory() as tiny:
        def write(path, *lines):
            os.makedirs(os.path.join(tiny, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(tiny, path), "w", encoding="utf-8") as out:
                out.write("\n".join(lines) + "\n")
        write("common/A.h", "#pragma once")
        write("platform/ui/B.h", "#pragma once", '#include "common/A.h"')
        write("vantor/model/C.h", "#pragma once", '#include "platform/ui/B.h"')
        if check(tiny, rooms, []):
            failures.append(f"a tiny tree in order was refused: {check(tiny, rooms, [])}")
        write("common/A.h", "#pragma once", '#include "vantor/model/C.h"')
        write("vantor/stray/D.cpp", '#include "common/A.h"')
        findings = check(tiny, rooms, [("vantor/model", "common", "unused")])
        expected = ["common/A.h:2: includes vantor/model/C.h: common may not use vantor/model (up)",
                    "vantor/stray/D.cpp:1: the folder vantor/stray is no room of the table",
                    "exception vantor/model -> common is no longer needed: remove it from the table",
                    "cycle between folders (each reaches the others): common, platform/ui, vantor/model"]
        for line in expected:
            if line not in findings:
                failures.append(f"not reported: {line!r}; reported: {findings}")
        bad_table = [("common", ["platform/ui"], ""), ("platform/ui", ["common"], "")]
        if not any("not listed below it" in f for f in table_problems(bad_table)):
            failures.append("a table whose rooms use each other was accepted")
    return failures


def main(arguments):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if arguments == ["--self-test"]:
        failures = self_test(root)
        for failure in failures:
            print("self-test: " + failure)
        print("self-test: " + ("FAILED" if failures else "the check catches includes against the order"))
        return 1 if failures else 0
    if arguments:
        print(__doc__)
        return 2
    findings = check(root)
    for finding in findings:
        print(finding)
    for source, target, why in EXCEPTIONS:
        print(f"allowed for now: {source} -> {target} ({why})")
    if findings:
        print(f"layers: {len(findings)} finding(s); the order of rooms is in tools/check-layers.py")
        return 1
    print(f"layers: every include points down ({len(ROOMS)} rooms)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
