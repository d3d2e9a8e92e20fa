#!/usr/bin/env python3
"""Joins the benchmark results of one run into the table of works, yardsticks and goals.

Input: Google Benchmark JSON files (--benchmark_out), the JSON lines of kolvaro_bench_memory, of
the fresh processes and of kolvaro_bench_input (the commands through real input).
Each work's figure is the median of its repetitions (the single run where there is one).
"""

import argparse
import re
import json
import os
import platform
import sys


def load_runs(paths):
    """name without the time suffix -> {"median": ms, "min": ms, "max": ms, "stddev": ms, "counters": {...}}"""
    runs = {}
    context = None
    for path in paths:
        with open(path, encoding="utf-8") as handle:
            try:
                data = json.load(handle)
            except json.JSONDecodeError:
                # A process that was killed (out of memory, say) leaves half a file: its works
                # show as missing rather than hiding the rest of the table.
                print(f"report.py: {path} is incomplete, left out", file=sys.stderr)
                continue
        context = context or data.get("context")
        for bench in data.get("benchmarks", []):
            name = bench.get("run_name", bench["name"])
            # Work/Side/Records is the key; options Google Benchmark appends are not.
            name = re.sub(r"/(iterations|repeats):\d+|/(real|manual)_time$", "", name)
            entry = runs.setdefault(name, {"counters": {}})
            if bench.get("error_occurred"):
                entry["error"] = bench.get("error_message", "error")
                continue
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[bench.get("time_unit", "ns")]
            value = bench["real_time"] * scale
            kind = bench.get("aggregate_name") if bench.get("run_type") == "aggregate" else "single"
            if kind == "cv":
                continue
            entry[kind] = value
            if kind in ("single", "median"):
                for key, counter in bench.items():
                    if key in ("rows", "records", "dates", "categories", "keywords"):
                        entry["counters"][key] = counter
    for entry in runs.values():
        if "median" not in entry and "single" in entry:
            entry["median"] = entry["single"]
    return runs, context


def json_lines(path):
    """The records of a file of one JSON object a line; a missing file has none. Other lines are
    left out: the session bus's services write to the same output as the real-input harness."""
    if not path or not os.path.exists(path):
        return
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            line = line.strip()
            if line.startswith("{"):
                yield json.loads(line)


def load_memory(path):
    results = {}
    for record in json_lines(path):
        name = record.get("name") or os.path.splitext(os.path.basename(record["file"]))[0]
        results[name] = record
    return results


def load_fresh(path):
    """name -> list of milliseconds, in the order of the runs (each run a fresh process)."""
    figures = {}
    for record in json_lines(path):
        if "open_ms" in record:
            key = "Open.Fresh/Pugixml" if record["name"].startswith("pugixml-") else "Open.Fresh/Ours"
            figures.setdefault(key, []).append(record["open_ms"])
        elif "ms" in record:
            figures.setdefault(record["name"], []).append(record["ms"])
    return figures


def load_input(path):
    """(name, bridge) -> {"first": [ms...], "repeat": [ms...]}, the harness's overhead taken off."""
    samples = {}
    for record in json_lines(path):
        entry = samples.setdefault((record["name"], record["bridge"]), {"first": [], "repeat": []})
        entry[record["use"]].append(record["ms"])
    overhead = {}
    for bridge in (False, True):
        entry = samples.get(("Input.Overhead", bridge))
        overhead[bridge] = median(entry["first"] + entry["repeat"]) if entry else 0.0
    for (name, bridge), entry in samples.items():
        if name != "Input.Overhead":
            # "Löschen" with its box is two waits, each through the harness.
            times = 2 if name == "Input.btnDeleteClick" else 1
            for use in ("first", "repeat"):
                entry[use] = [max(0.0, value - times * overhead[bridge]) for value in entry[use]]
    return samples, overhead


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def fmt_ms(value):
    if value is None:
        return "—"
    if value < 0.1:
        # An index lookup takes microseconds; "0.0 ms" would hide which side is faster.
        return f"{value * 1000:.1f} µs"
    return f"{value:.1f} ms" if value < 100 else f"{value:.0f} ms"


def fmt_mb(value):
    return f"{value / 1e6:.0f} MB"


def machine():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as handle:
            for line in handle:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    try:
        memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    except (ValueError, OSError):
        memory = 0
    return f"{os.cpu_count()} cores, {cpu}, {memory:.0f} GiB memory, {platform.system()} {platform.release()}"


def build_rows(runs, memory, fresh, size):
    n = str(size)
    rows = []
    command_median_goal, command_slowest_goal = command_goal(size)

    def get(name):
        return runs.get(f"{name}/{n}")

    def ratio_row(work, ours_name, peer_name, peer_label, goal_factor, goal_text, add_ms=0.0, note=""):
        ours, peer = get(ours_name), get(peer_name)
        row = {"work": work, "peer_label": peer_label, "goal": goal_text, "note": note}
        if ours is None or "median" not in ours:
            row.update(ours=None, peer=peer and peer.get("median"), ratio=None,
                       met="not run" if ours is None else "error: " + ours.get("error", "?"))
            rows.append(row)
            return
        if peer is None or "median" not in peer:
            row.update(ours=ours["median"], peer=None, ratio=None, met="no peer")
            rows.append(row)
            return
        ratio = ours["median"] / peer["median"] if peer["median"] > 0 else float("inf")
        met = "—" if goal_factor is None else ("yes" if ours["median"] <= goal_factor * peer["median"] + add_ms else "NO")
        ours_rows = ours["counters"].get("rows")
        peer_rows = peer["counters"].get("rows")
        if ours_rows is not None and peer_rows is not None and ours_rows != peer_rows:
            row["note"] = (row["note"] + " " if row["note"] else "") + f"rows differ: {ours_rows:.0f} vs {peer_rows:.0f}"
        elif ours_rows is not None:
            row["note"] = (row["note"] + " " if row["note"] else "") + f"{ours_rows:.0f} rows"
        if goal_text == "report" and 0 < ratio < 1:
            row["note"] = (row["note"] + " " if row["note"] else "") + f"{1 / ratio:.0f}× faster"
        row.update(ours=ours["median"], peer=peer["median"], ratio=ratio, met=met)
        rows.append(row)

    def fresh_row(work, ours_key, peer_key, peer_label, goal_factor, goal_text, add_ms=0.0):
        ours, peer = fresh.get(ours_key), fresh.get(peer_key)
        row = {"work": work, "peer_label": peer_label, "goal": goal_text, "note": ""}
        if not ours or not peer:
            row.update(ours=median(ours) if ours else None, peer=median(peer) if peer else None, ratio=None,
                       met="not run")
            rows.append(row)
            return
        ours_median, peer_median = median(ours), median(peer)
        ratio = ours_median / peer_median if peer_median > 0 else float("inf")
        met = "yes" if ours_median <= goal_factor * peer_median + add_ms else "NO"
        row.update(ours=ours_median, peer=peer_median, ratio=ratio, met=met,
                   note=f"{len(ours)} fresh processes; first {fmt_ms(ours[0])}, slowest {fmt_ms(max(ours))}; "
                        f"peer first {fmt_ms(peer[0])}, slowest {fmt_ms(max(peer))}")
        rows.append(row)

    fresh_row("open as the user starts it: kolvaro --export with an empty result, process start included",
              "Open.Process", "Open.Fresh/Pugixml", "pugixml load_file, fresh process", 1.0, "≤ 1.0×")
    fresh_row("open, handler level: LoadFromFile in a fresh process", "Open.Fresh/Ours", "Open.Fresh/Pugixml",
              "pugixml load_file, fresh process", 1.0, "≤ 1.0×")
    fresh_row("kolvaro FILE to the first record painted", "Startup.FirstPaint", "Open.Fresh/Pugixml",
              "pugixml load_file, fresh process", 1.0, "≤ peer + 100 ms", add_ms=100.0)
    ratio_row("open file, UTF-8 (LoadFromFile, warm)", "Open.Utf8/Ours", "Open.Utf8/Pugixml", "pugixml parse", None,
              "info")
    ratio_row("open file, Windows-1252 (LoadFromFile, warm)", "Open.Windows1252/Ours", "Open.Windows1252/Pugixml",
              "pugixml parse", None, "info")
    ratio_row("save (SaveToFile, atomic, synced)", "Save/Ours", "Save/WriteFsync", "write + fsync", 2.0, "≤ 2×")
    for name, label in [("General", "Allgemeine"), ("Category", "Spezielle"), ("Date", "Datum"),
                        ("TitleA", "Titel A/Ä"), ("TitleHash", "Titel #"), ("Keyword", "Stichwort"),
                        ("Search", "Suchen")]:
        ratio_row(f"filter {label} (Filter + Filtered)", f"Filter.{name}/Ours", f"Filter.{name}/Sqlite",
                  "SQLite count(*)", 1.0, "≤ 1×")
        ratio_row(f"filter {label}, first after opening", f"Filter.{name}.First/Ours", f"Filter.{name}/Sqlite",
                  "SQLite count(*)", 1.0, "≤ 1×")
        if name in ("General", "Category", "Date"):
            ratio_row(f"filter {label} against an index", f"Filter.{name}/Ours", f"Filter.{name}/SqliteIndexed",
                      "SQLite with index", 2.0, "≤ 2×")
        if name == "Search":
            ratio_row("filter Suchen against FTS5", f"Filter.{name}/Ours", f"Filter.{name}/SqliteIndexed",
                      "SQLite FTS5 trigram", 2.0, "≤ 2×")
            ratio_row("filter Suchen, first after opening, against FTS5", f"Filter.{name}.First/Ours",
                      f"Filter.{name}/SqliteIndexed", "SQLite FTS5 trigram", 2.0, "≤ 2×")
            first = get(f"Filter.{name}.First/Ours")
            rows.append({"work": "filter Suchen, first after opening", "peer_label": "—", "peer": None,
                         "ratio": None, "goal": "≤ 50 ms",
                         "ours": first.get("median") if first else None,
                         "met": "not run" if not first or "median" not in first
                         else ("yes" if first["median"] <= 50 else "NO"), "note": ""})
    ratio_row("choice lists (FillChoiceLists with the three lists)", "ChoiceLists/Window", "ChoiceLists/Sqlite",
              "SQLite DISTINCT", 1.5, "≤ 1.5×")
    ratio_row("choice lists after opening a new file (CollectChoiceLists, no kept keys)", "ChoiceLists/Ours",
              "ChoiceLists/Sqlite", "SQLite DISTINCT", 0.5, "≤ 0.5×")
    ratio_row("choice lists vs the literal algorithm (CollectChoiceLists)", "ChoiceLists/Ours", "ChoiceLists/Literal",
              "literal algorithm", None, "report")
    ratio_row("title list (FillTitleList with list view)", "TitleList/Window", "TitleList.Reading/Vector",
              "titles into a vector", 3.0, "≤ 3×")
    ratio_row("title list, reading part (RecNo + FieldValues)", "TitleList.Reading/Ours", "TitleList.Reading/Vector",
              "titles into a vector", None, "info")
    ratio_row("export (WriteHtmlExport into a file)", "Export/Ours", "Export/Write", "one write", 3.0, "≤ 3×")
    ratio_row("export rows (CollectExportRows, dated records)", "ExportRows/Ours", "-", "—", None, "info")
    ratio_row("export with collecting the rows", "Export.WithRows/Ours", "Export.WithRows/WriteFsync",
              "write + fsync", 1.5, "≤ 1.5×")
    tenth = str(size // 10)
    for side, label, goal in [("Ours", "export with collecting the rows", "≤ 11×"),
                              ("WriteFsync", "write + fsync of the same bytes", "info")]:
        big, small = runs.get(f"Export.WithRows/{side}/{n}"), runs.get(f"Export.WithRows/{side}/{tenth}")
        row = {"work": f"{label}: growth from {int(tenth):,} to {size:,} records", "peer_label": f"at {int(tenth):,}",
               "goal": goal, "note": ""}
        if not big or not small or "median" not in big or "median" not in small:
            row.update(ours=None, peer=None, ratio=None, met="not run")
        else:
            growth = big["median"] / small["median"]
            row.update(ours=big["median"], peer=small["median"], ratio=growth,
                       met="—" if goal == "info" else ("yes" if growth <= 11 else "NO"))
        rows.append(row)
    ratio_row("journal entry of one command (append + fdatasync)", "Journal.Append/Ours",
              "Journal.Append/WriteFdatasync", "write + fdatasync", 1.5, "≤ 1.5×")
    replay = get("Journal.Replay/Ours")
    rows.append({"work": "replay of 10,000 journal entries (read, replay, Open)", "peer_label": "—", "peer": None,
                 "ratio": None, "goal": "≤ 1000 ms", "ours": replay.get("median") if replay else None,
                 "met": "not run" if not replay or "median" not in replay
                 else ("yes" if replay["median"] <= 1000 else "NO"), "note": ""})
    ratio_row("file identity for the journal on open and save (read + hash)", "Journal.Identify/Ours", "-", "—",
              None, "info")

    goal = f"median ≤ {command_median_goal:.0f} ms" + (
        f", slowest ≤ {command_slowest_goal:.0f} ms" if command_slowest_goal else "")

    def command_met(median_ms, slowest_ms):
        ok = median_ms <= command_median_goal and (command_slowest_goal is None or slowest_ms <= command_slowest_goal)
        return "yes" if ok else "NO"

    for command in ["btnNextClick", "lbxTitelClick", "btnUebernehmenClick", "btnNewClick+btnUebernehmenClick",
                    "cbxStichwortChange", "btnSuchenClick", "btnDeleteClick"]:
        entry = get(f"Command.{command}/Window")
        row = {"work": f"command {command}", "peer_label": "—", "peer": None, "ratio": None, "goal": goal}
        if entry is None or "median" not in entry:
            row.update(ours=None, met="not run" if entry is None else "error: " + entry.get("error", "?"), note="")
        else:
            row.update(ours=entry["median"], met=command_met(entry["median"], entry.get("max", entry["median"])),
                       note=f"spread {fmt_ms(entry.get('min'))} – {fmt_ms(entry.get('max'))}, "
                            f"σ {fmt_ms(entry.get('stddev'))}")
        rows.append(row)
    # The first use of each command after a fresh process opened the file.
    for key in sorted(k for k in fresh if k.startswith("Command.")):
        values = fresh[key]
        when = "again, in the same fresh process" if key.endswith(".Repeated") else "first after opening"
        rows.append({"work": f"command {key[len('Command.'):].removesuffix('.Repeated')}, {when}", "peer_label": "—",
                     "peer": None, "ratio": None, "goal": goal, "ours": median(values),
                     "met": command_met(median(values), max(values)),
                     "note": f"{len(values)} fresh processes, slowest {fmt_ms(max(values))}"})
    ratio_row("open in the window (mnuOeffnenClick)", "Command.mnuOeffnenClick/Window", "Open.Utf8/Pugixml",
              "pugixml parse", None, "info")

    session = memory.get(f"window-{n}-dated")
    row = {"work": "peak resident size in the window after opening, a search, an edit and an export",
           "peer_label": "file size", "goal": "≤ 1.5×"}
    if session is None or "peak_rss_bytes" not in session:
        row.update(ours=None, peer=None, ratio=None, met="not run", note="")
    else:
        ratio = session["peak_rss_bytes"] / session["file_bytes"]
        row.update(ours=session["peak_rss_bytes"], peer=session["file_bytes"], ratio=ratio,
                   met="yes" if ratio <= 1.5 else "NO", bytes=True,
                   note=f"after opening alone {session['peak_rss_after_open_bytes'] / session['file_bytes']:.2f}×"
                   + (f", before the export {session['peak_rss_after_apply_bytes'] / session['file_bytes']:.2f}×"
                      if "peak_rss_after_apply_bytes" in session else ""))
    rows.append(row)
    tiny = memory.get("register-tiny")
    row = {"work": "memory per record beyond its texts, 5,000,000 tiny records", "peer_label": "—", "peer": None,
           "ratio": None, "goal": "≤ 100 bytes", "note": ""}
    if tiny is None or "text_bytes" not in tiny:
        row.update(ours=None, met="not run")
    else:
        grown = tiny["rss_after_open_bytes"] - tiny["peak_rss_before_open_bytes"]
        per_record = (grown - tiny["text_bytes"]) / tiny["records"]
        row.update(ours=None, met="yes" if per_record <= 100 else "NO",
                   note=f"{per_record:.0f} bytes a record; {grown / tiny['records']:.0f} with the texts, "
                        f"{tiny['text_bytes'] / tiny['records']:.1f} bytes of text")
    rows.append(row)
    for key, label in [(f"register-{n}-utf8", "UTF-8"), (f"register-{n}-windows1252", "Windows-1252")]:
        record = memory.get(key)
        row = {"work": f"peak resident size after opening ({label})", "peer_label": "file size", "goal": "≤ 2×"}
        if record is None:
            row.update(ours=None, peer=None, ratio=None, met="not run", note="")
        elif "error" in record:
            row.update(ours=None, peer=None, ratio=None, met="error: " + record["error"], note="")
        else:
            ratio = record["peak_rss_bytes"] / record["file_bytes"]
            row.update(ours=record["peak_rss_bytes"], peer=record["file_bytes"], ratio=ratio,
                       met="yes" if ratio <= 2 else "NO",
                       note=f"before opening {fmt_mb(record['peak_rss_before_open_bytes'])}", bytes=True)
        rows.append(row)
    verdicts = {"yes": "PASS", "NO": "MISS"}
    for row in rows:
        row["met"] = verdicts.get(row["met"], row["met"])
    return rows


# Through real input: the harness's name, the command as the user sees it, the handler-level
# figures beside it (window benchmark, first use in a fresh process), whether the command goals
# apply (opening and the export have goals of their own).
INPUT_COMMANDS = [
    ("Startup", "kolvaro FILE to the window settled", None, "Startup.FirstPaint", False),
    ("btnNewClick", "Neu", None, "Command.btnNewClick", True),
    ("btnUebernehmenClick.New", "Übernehmen after Neu (adding)", "Command.btnNewClick+btnUebernehmenClick",
     "Command.btnNewClick+btnUebernehmenClick", True),
    ("btnPriorClick", "<< (btnPrior)", "Command.btnPriorClick", "Command.btnPriorClick", True),
    ("btnNextClick", ">> (btnNext)", "Command.btnNextClick", "Command.btnNextClick", True),
    ("btnFirstClick", "|<< (btnFirst)", None, "Command.btnFirstClick", True),
    ("btnLastClick", ">>| (btnLast)", None, "Command.btnLastClick", True),
    ("lbxTitelClick", "a line of the title list", "Command.lbxTitelClick", "Command.lbxTitelClick", True),
    ("btnAllgemeinClick", "Allgemeine", None, "Command.btnAllgemeinClick", True),
    ("btnAlleClick", "Alle Datensätze", None, "Command.btnAlleClick", True),
    ("cbxSpeziellChange.Popup", "Spezielle: the list opened", None, None, True),
    ("cbxSpeziellChange", "Spezielle: an entry taken", None, "Command.cbxSpeziellChange", True),
    ("cbxDatumChange.Popup", "Datum: the list opened", None, None, True),
    ("cbxDatumChange", "Datum: an entry taken", None, "Command.cbxDatumChange", True),
    ("cbxBuchstabeChange.Popup", "Titel: the list opened", None, None, True),
    ("cbxBuchstabeChange", "Titel: a letter taken", None, "Command.cbxBuchstabeChange", True),
    ("cbxStichwortChange.Popup", "Stichwort: the list opened", None, None, True),
    ("cbxStichwortChange", "Stichwort: an entry taken", "Command.cbxStichwortChange", "Command.cbxStichwortChange",
     True),
    ("btnSuchenClick", "Suchen", "Command.btnSuchenClick", "Command.btnSuchenClick", True),
    ("btnUebernehmenClick.Edit", "Übernehmen after an edit", "Command.btnUebernehmenClick",
     "Command.btnUebernehmenClick", True),
    ("btnDeleteClick.Box", "Löschen: the box shown", None, None, True),
    ("btnDeleteClick.Yes", "Löschen: Yes answered", None, None, True),
    ("btnDeleteClick", "Löschen with its box", "Command.btnDeleteClick", "Command.btnDeleteClick", True),
    ("mnuExportierenClick", "Exportieren, from the file name's Return", None, None, False),
    ("mnuOeffnenClick", "Öffnen, from the file name's Return", "Command.mnuOeffnenClick", None, False),
]


def command_goal(size):
    return (16.0, 50.0) if size < 1000000 else (50.0, 100.0)


def build_input_rows(samples, runs, fresh, size):
    """One row per command: handler level, real input first use and repeated, bridge, verdicts."""
    median_goal, slowest_goal = command_goal(size)
    rows = []
    for key, label, window_name, fresh_name, judged in INPUT_COMMANDS:
        plain = samples.get((f"Input.{key}", False))
        bridge = samples.get((f"Input.{key}", True))
        row = {"label": label}
        window = runs.get(f"{window_name}/Window/{size}") if window_name else None
        row["handler"] = window.get("median") if window and "median" in window else None
        first_handler = fresh.get(fresh_name) if fresh_name else None
        row["handler_first"] = median(first_handler) if first_handler else None
        if plain and plain["first"] + plain["repeat"]:
            values = plain["first"] + plain["repeat"]
            row.update(first=median(plain["first"]) if plain["first"] else None,
                       first_max=max(plain["first"]) if plain["first"] else None,
                       rep_min=min(plain["repeat"]) if plain["repeat"] else None,
                       rep_median=median(plain["repeat"]) if plain["repeat"] else None,
                       rep_max=max(plain["repeat"]) if plain["repeat"] else None,
                       median=median(values), slowest=max(values), count=len(values))
            if judged:
                row["met"] = "PASS" if row["median"] <= median_goal and row["slowest"] <= slowest_goal else "MISS"
            else:
                row["met"] = "—"
        else:
            row.update(median=None, met="not run" if judged else "—")
        if bridge and bridge["first"] + bridge["repeat"]:
            values = bridge["first"] + bridge["repeat"]
            row["bridge_median"] = median(values)
            row["bridge_slowest"] = max(values)
            if row.get("median"):
                row["bridge_ratio"] = row["bridge_median"] / row["median"] if row["median"] > 0 else float("inf")
                row["bridge_met"] = "PASS" if row["bridge_median"] <= 2 * row["median"] else "MISS"
        rows.append(row)
    return rows


def render_input(rows, overhead, size, markdown):
    median_goal, slowest_goal = command_goal(size)
    header = ["command", "handler level (repeated / first)", "real input, first use: median (slowest)",
              "repeated: min / median / max", "all: median, slowest", f"goal {median_goal:.0f} / {slowest_goal:.0f} ms",
              "with the bridge: median (slowest)", "≤ 2×"]
    table = []
    for row in rows:
        handler = f"{fmt_ms(row.get('handler'))} / {fmt_ms(row.get('handler_first'))}"
        first = "—" if row.get("first") is None else f"{fmt_ms(row['first'])} ({fmt_ms(row['first_max'])})"
        repeated = "—" if row.get("rep_median") is None else \
            f"{fmt_ms(row['rep_min'])} / {fmt_ms(row['rep_median'])} / {fmt_ms(row['rep_max'])}"
        whole = "—" if row.get("median") is None else f"{fmt_ms(row['median'])}, {fmt_ms(row['slowest'])}"
        bridge = "—" if row.get("bridge_median") is None else \
            f"{fmt_ms(row['bridge_median'])} ({fmt_ms(row['bridge_slowest'])})"
        bridge_met = row.get("bridge_met", "—")
        if "bridge_ratio" in row:
            bridge_met = f"{bridge_met} ({row['bridge_ratio']:.2f}×)"
        table.append([row["label"], handler, first, repeated, whole, row["met"], bridge, bridge_met])
    text = render_table(header, table, markdown)
    note = (f"Harness overhead (a button's press to its repaint), taken off every figure: "
            f"{fmt_ms(overhead[False])} without the bridge, {fmt_ms(overhead[True])} with it.")
    return note + "\n\n" + text


def render_table(header, table, markdown):
    if markdown:
        lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
        lines += ["| " + " | ".join(cells) + " |" for cells in table]
        return "\n".join(lines)
    widths = [max(len(header[i]), *(len(cells[i]) for cells in table)) for i in range(len(header))]
    lines = ["  ".join(header[i].ljust(widths[i]) for i in range(len(header)))]
    lines.append("  ".join("-" * widths[i] for i in range(len(header))))
    lines += ["  ".join(cells[i].ljust(widths[i]) for i in range(len(header))) for cells in table]
    return "\n".join(lines)


def render(rows, size, markdown):
    header = ["work", "ours", "peer", "ratio", "goal", "met"]
    table = []
    for row in rows:
        is_bytes = row.get("bytes", False)
        show = fmt_mb if is_bytes else fmt_ms
        ours = show(row["ours"]) if row["ours"] is not None else "—"
        peer = "—" if row.get("peer") is None else f"{show(row['peer'])} ({row['peer_label']})"
        ratio = "—" if row.get("ratio") is None else f"{row['ratio']:.3g}×"
        met = row["met"] + (f" ({row['note']})" if row.get("note") else "")
        table.append([row["work"], ours, peer, ratio, row["goal"], met])
    return render_table(header, table, markdown)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("results", nargs="+", help="Google Benchmark JSON files")
    parser.add_argument("--memory", help="JSON lines of kolvaro_bench_memory")
    parser.add_argument("--fresh", help="JSON lines of the fresh-process runs")
    parser.add_argument("--input", help="JSON lines of kolvaro_bench_input (real input)")
    parser.add_argument("--records", type=int, default=100000)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    runs, context = load_runs([p for p in args.results if os.path.exists(p)])
    fresh = load_fresh(args.fresh)
    rows = build_rows(runs, load_memory(args.memory), fresh, args.records)
    samples, overhead = load_input(args.input)
    input_rows = build_input_rows(samples, runs, fresh, args.records)
    load = ""
    if context and context.get("load_avg"):
        load = "; load average at the start " + ", ".join(f"{value:.1f}" for value in context["load_avg"])
    print(f"Kolvaro benchmarks, {args.records} records; {machine()}{load}")
    print()
    print(render(rows, args.records, args.markdown))
    print()
    print(f"The commands through real input (XTest under Xvfb, to the screen's last change), {args.records} records; "
          "handler-level figures beside them.")
    print(render_input(input_rows, overhead, args.records, args.markdown))
    print()
    missed = [row["work"] for row in rows if row["met"] == "MISS"]
    missed += [f"{row['label']} through real input" for row in input_rows if row["met"] == "MISS"]
    missed += [f"{row['label']} with the bridge" for row in input_rows if row.get("bridge_met") == "MISS"]
    print(f"{len(missed)} goal(s) missed" + (": " + "; ".join(missed) if missed else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
