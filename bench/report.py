#!/usr/bin/env python3
"""Joins the benchmark results of one run into the table of works, yardsticks and goals.

Input: Google Benchmark JSON files (--benchmark_out) and the JSON lines of kolvaro_bench_memory.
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
            data = json.load(handle)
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


def load_memory(path):
    results = {}
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as handle:
            for line in handle:
                line = line.strip()
                if line:
                    record = json.loads(line)
                    name = record.get("name") or os.path.splitext(os.path.basename(record["file"]))[0]
                    results[name] = record
    return results


def fmt_ms(value):
    if value is None:
        return "—"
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


def build_rows(runs, memory, size):
    n = str(size)
    rows = []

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

    ratio_row("open file, UTF-8 (LoadFromFile)", "Open.Utf8/Ours", "Open.Utf8/Pugixml", "pugixml parse", 1.5, "≤ 1.5×")
    ratio_row("open file, Windows-1252 (LoadFromFile)", "Open.Windows1252/Ours", "Open.Windows1252/Pugixml",
              "pugixml parse", 1.5, "≤ 1.5×")
    ratio_row("save (SaveToFile, atomic, synced)", "Save/Ours", "Save/WriteFsync", "write + fsync", 2.0, "≤ 2×")
    for name, label in [("General", "Allgemeine"), ("Category", "Spezielle"), ("Date", "Datum"),
                        ("TitleA", "Titel A/Ä"), ("TitleHash", "Titel #"), ("Keyword", "Stichwort"),
                        ("Search", "Suchen")]:
        ratio_row(f"filter {label} (Filter + Filtered)", f"Filter.{name}/Ours", f"Filter.{name}/Sqlite",
                  "SQLite count(*)", 1.0, "≤ 1×")
        ratio_row(f"filter {label}, first after opening", f"Filter.{name}.First/Ours", f"Filter.{name}/Sqlite",
                  "SQLite count(*)", 1.0, "≤ 1×")
    ratio_row("choice lists (FillChoiceLists with the three lists)", "ChoiceLists/Window", "ChoiceLists/Sqlite",
              "SQLite DISTINCT", 1.5, "≤ 1.5×")
    ratio_row("choice lists, computing part (CollectChoiceLists)", "ChoiceLists/Ours", "ChoiceLists/Sqlite",
              "SQLite DISTINCT", 1.5, "≤ 1.5×")
    ratio_row("choice lists vs the literal algorithm (CollectChoiceLists)", "ChoiceLists/Ours", "ChoiceLists/Literal",
              "literal algorithm", None, "report")
    ratio_row("title list (FillTitleList with list view)", "TitleList/Window", "TitleList.Reading/Vector",
              "titles into a vector", 3.0, "≤ 3×")
    ratio_row("title list, reading part (RecNo + FieldValues)", "TitleList.Reading/Ours", "TitleList.Reading/Vector",
              "titles into a vector", None, "info")
    ratio_row("export (WriteHtmlExport into a file)", "Export/Ours", "Export/Write", "one write", 3.0, "≤ 3×")
    ratio_row("export rows (CollectExportRows, dated records)", "ExportRows/Ours", "-", "—", None, "info")

    for command in ["btnNextClick", "lbxTitelClick", "btnUebernehmenClick", "cbxStichwortChange", "btnSuchenClick",
                    "btnDeleteClick"]:
        entry = get(f"Command.{command}/Window")
        row = {"work": f"command {command}", "peer_label": "—", "peer": None, "ratio": None, "goal": "< 50 ms median"}
        if entry is None or "median" not in entry:
            row.update(ours=None, met="not run" if entry is None else "error: " + entry.get("error", "?"), note="")
        else:
            row.update(ours=entry["median"], met="yes" if entry["median"] < 50 else "NO",
                       note=f"spread {fmt_ms(entry.get('min'))} – {fmt_ms(entry.get('max'))}, "
                            f"σ {fmt_ms(entry.get('stddev'))}")
        rows.append(row)
    ratio_row("open in the window (mnuOeffnenClick)", "Command.mnuOeffnenClick/Window", "Open.Utf8/Pugixml",
              "pugixml parse", 1.5, "≤ 1.5× + 50 ms", add_ms=50.0)

    for key, label in [(f"register-{n}-utf8", "UTF-8"), (f"register-{n}-windows1252", "Windows-1252"),
                       (f"window-{n}-utf8", "UTF-8, in the window")]:
        record = memory.get(key)
        row = {"work": f"peak resident size after opening ({label})", "peer_label": "file size", "goal": "≤ 3×"}
        if record is None:
            if key.startswith("window"):
                continue
            row.update(ours=None, peer=None, ratio=None, met="not run", note="")
        elif "error" in record:
            row.update(ours=None, peer=None, ratio=None, met="error: " + record["error"], note="")
        else:
            ratio = record["peak_rss_bytes"] / record["file_bytes"]
            row.update(ours=record["peak_rss_bytes"], peer=record["file_bytes"], ratio=ratio,
                       met="yes" if ratio <= 3 else "NO",
                       note=f"before opening {fmt_mb(record['peak_rss_before_open_bytes'])}", bytes=True)
        rows.append(row)
    return rows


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
    if markdown:
        lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
        lines += ["| " + " | ".join(cells) + " |" for cells in table]
        return "\n".join(lines)
    widths = [max(len(header[i]), *(len(cells[i]) for cells in table)) for i in range(len(header))]
    lines = ["  ".join(header[i].ljust(widths[i]) for i in range(len(header)))]
    lines.append("  ".join("-" * widths[i] for i in range(len(header))))
    lines += ["  ".join(cells[i].ljust(widths[i]) for i in range(len(header))) for cells in table]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("results", nargs="+", help="Google Benchmark JSON files")
    parser.add_argument("--memory", help="JSON lines of kolvaro_bench_memory")
    parser.add_argument("--records", type=int, default=100000)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    runs, context = load_runs([p for p in args.results if os.path.exists(p)])
    rows = build_rows(runs, load_memory(args.memory), args.records)
    load = ""
    if context and context.get("load_avg"):
        load = "; load average at the start " + ", ".join(f"{value:.1f}" for value in context["load_avg"])
    print(f"Kolvaro benchmarks, {args.records} records; {machine()}{load}")
    print(render(rows, args.records, args.markdown))
    missed = [row["work"] for row in rows if row["met"] == "NO"]
    print(f"{len(missed)} goal(s) missed" + (": " + "; ".join(missed) if missed else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
