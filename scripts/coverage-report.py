#!/usr/bin/env python3
"""Prints, for each production source file, the share of its lines that the test run entered
and the functions it never entered, from the gcov data of a --coverage build.

    scripts/coverage-report.py BUILD_DIR SOURCE_DIR

A header's inline functions and templates are compiled into many objects; a line or a function
counts as entered when any object entered it. Only functions that some object holds are seen:
an inline function that nothing uses is not compiled, so no run can list it.
"""
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

PRODUCTION = ("app", "register", "filtering", "export", "platform")


def production_path(path, source_dir):
    """The path relative to the source folder when it is production code, else None."""
    path = os.path.normpath(path)
    if not os.path.isabs(path) or os.path.commonpath([path, source_dir]) != source_dir:
        return None
    relative = os.path.relpath(path, source_dir)
    # The tool that draws the documentation's pictures is no part of the program.
    if relative == os.path.join("app", "Screenshots.cpp"):
        return None
    return relative if relative.split(os.sep)[0] in PRODUCTION else None


def gcov_json(notes):
    """gcov's JSON records for a batch of note files, one record per object file."""
    # gcov writes its JSON to standard output, one line per object; objects that no run
    # entered have no data file, which gcov reports on standard error and counts as unentered.
    result = subprocess.run(["gcov", "--json-format", "--stdout", *notes], check=True,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: scripts/coverage-report.py BUILD_DIR SOURCE_DIR")
    build_dir, source_dir = (os.path.realpath(arg) for arg in sys.argv[1:])
    # The counts of children that ran as nobody stand below nobody-counts, in a copy of the tree
    # of absolute paths; gcov wants each beside its note file.
    nobody_counts = os.path.join(build_dir, "nobody-counts")
    for folder, _, names in os.walk(nobody_counts):
        for name in names:
            if name.endswith(".gcda"):
                note = os.path.join(folder, name[:-len(".gcda")] + ".gcno")
                original = "/" + os.path.relpath(note, nobody_counts)
                if not os.path.exists(note) and os.path.exists(original):
                    os.symlink(original, note)
    notes = sorted(os.path.join(folder, name) for folder, _, names in os.walk(build_dir)
                   for name in names if name.endswith(".gcno"))
    if not notes:
        sys.exit(f"scripts/coverage-report.py: no .gcno files under {build_dir}")

    lines = {}      # file -> {line number: count}
    functions = {}  # file -> {(first line, demangled name): count}
    batches = [notes[i:i + 16] for i in range(0, len(notes), 16)]
    with ThreadPoolExecutor(max_workers=6) as pool:
        for records in pool.map(gcov_json, batches):
            for record in records:
                folder = record.get("current_working_directory", build_dir)
                for source in record["files"]:
                    relative = production_path(os.path.join(folder, source["file"]), source_dir)
                    if relative is None:
                        continue
                    counts = lines.setdefault(relative, {})
                    for line in source["lines"]:
                        number = line["line_number"]
                        counts[number] = counts.get(number, 0) + line["count"]
                    known = functions.setdefault(relative, {})
                    for function in source["functions"]:
                        # By the demangled name: a constructor or destructor stands as several
                        # symbols (complete, base, deleting), entered when any of them is.
                        key = (function["start_line"], function["demangled_name"])
                        known[key] = known.get(key, 0) + function["execution_count"]

    total_lines = total_entered = 0
    unentered_total = 0
    for relative in sorted(lines):
        counts = lines[relative]
        if not counts:
            continue  # declarations only
        entered = sum(1 for count in counts.values() if count > 0)
        total_lines += len(counts)
        total_entered += entered
        share = 100.0 * entered / len(counts) if counts else 100.0
        print(f"{share:6.1f}%  {entered:5}/{len(counts):<5} {relative}")
        unentered = sorted(key for key, count in functions.get(relative, {}).items() if count == 0)
        unentered_total += len(unentered)
        for line, name in unentered:
            print(f"{'':22}not entered: {relative}:{line} {name}")
    share = 100.0 * total_entered / total_lines if total_lines else 100.0
    print(f"{share:6.1f}%  {total_entered:5}/{total_lines:<5} all production lines; "
          f"{unentered_total} functions not entered")


if __name__ == "__main__":
    main()
