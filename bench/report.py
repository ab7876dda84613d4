#!/usr/bin/env python3
"""The table of scripts/bench.sh, from the callgrind dumps of `orv_bench measure`.

    report.py SIMULATOR_OBJECT DUMP...

Each dump holds one measured export call (its trigger names it: "EXPORT@N"). Everything executed
inside calls into SIMULATOR_OBJECT (the simulated Windows machine, libOrvSim.so) that come from
outside it is the simulator's inclusive cost; the rest of the dump's total is the library's own.
Platform calls are those calls, counted. A dump of "floor:EXPORT@N" is the hand-written floor
of EXPORT: the table shows it and the ratio library / floor beside the export, and checks that
the floor makes as many platform calls."""
import os
import re
import sys

# Instructions of the library itself per call: the goals at N = 10 and N = 10,000.
TARGETS = {
    "OrvGetWifiInterfaceJasonInfo": (35e3, 36.0e6),
    "OrvWifiGetNetworkListJSONInfo": (35e3, 7.9e6),
    "OrvWifiGetNetworkListInfo+destroy": (6e3, 7.8e6),
    "OrvWifiGetAllConnJSONInfo": (48e3, 10.9e6),
    "OrvWifiGetConnJSONInfo(one)": (30e3, 6.9e6),
    'OrvWifiGetConnInfo("")+destroy': (10e3, 8.6e6),
    "OrvHostedNetworkGetJSONInfo": (33e3, 8.6e6),
    "OrvGetBTJSONInfo": (55e3, 53.0e6),
    "OrvGetBTInfo+free": (12e3, 10.7e6),
}
MAX_GROWTH = 1.05
# The exports measured against a hand-written floor ("floor:EXPORT", bench/floor.cpp): the
# library may cost at most this much more than the floor at every N.
FLOORED = ("OrvWifiGetNetworkListInfo+destroy", "OrvGetBTInfo+free")
MAX_FLOOR_RATIO = 1.2


def is_object(path, name):
    """Whether path is the shared object name, by its versioned file names too (libX.so.0.1)."""
    base = os.path.basename(path)
    return base == name or base.startswith(name + ".")


def read_dump(path, sim_object):
    """(trigger, total, simulator inclusive, platform calls) of one callgrind dump."""
    names = {}  # compressed names: (kind, id) -> name

    def name(kind, value):
        m = re.match(r"\((\d+)\)(?: (.*))?$", value)
        if not m:
            return value
        if m.group(2) is not None:
            names[(kind, m.group(1))] = m.group(2)
        return names.get((kind, m.group(1)), "")

    trigger, total, sim, calls = "", 0, 0, 0
    ob = cob = ""
    pending_call = None  # call count of a calls= line whose cost line comes next
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if pending_call is not None:
                cost = int(line.split()[1]) if len(line.split()) > 1 else 0
                if not is_object(ob, sim_object) and is_object(cob or ob, sim_object):
                    sim += cost
                    calls += pending_call
                pending_call, cob = None, ""
                continue
            if line.startswith("desc: Trigger:"):
                trigger = line.split("Client Request:", 1)[-1].strip()
            elif line.startswith("ob="):
                ob = name("ob", line[3:])
            elif line.startswith("cob="):
                cob = name("ob", line[4:])
            elif line.startswith("calls="):
                pending_call = int(line[6:].split()[0])
            elif line.startswith(("fn=", "fl=", "fi=", "fe=", "cfn=", "cfi=", "cfl=")):
                key, value = line.split("=", 1)
                kind = {"fn": "fn", "cfn": "fn"}.get(key, "fl")
                name(kind, value)
            elif line.startswith("summary:"):
                # The events counted since the zeroing; "totals:" also sums cost lines of the
                # warm-up that zeroing leaves in the file.
                total = int(line.split()[1])
    return trigger, total, sim, calls


def figure(value):
    if value >= 10e6:
        return "%.1fM" % (value / 1e6)
    if value >= 1e6:
        return "%.2fM" % (value / 1e6)
    if value >= 10e3:
        return "%.0fk" % (value / 1e3)
    return "%.1fk" % (value / 1e3)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sim_object = sys.argv[1]
    results = {}  # (export, n) -> (library, simulator, calls)
    sizes = set()
    for path in sys.argv[2:]:
        trigger, total, sim, calls = read_dump(path, sim_object)
        if "@" not in trigger:
            continue
        export, n = trigger.rsplit("@", 1)
        results[(export, int(n))] = (total - sim, sim, calls)
        sizes.add(int(n))
    sizes = sorted(sizes)
    failures = []
    header = ["export"]
    for n in sizes:
        header += ["N=%d lib" % n, "target" if n in (10, 10000) else "", "floor", "ratio", "sim",
                   "calls", "sim/call"]
    header.append("growth")
    rows = [header]
    for export, (target10, target10k) in TARGETS.items():
        row = [export]
        for n in sizes:
            if (export, n) not in results:
                row += ["-", "", "", "", "-", "-", "-"]
                failures.append("%s at N=%d: not measured" % (export, n))
                continue
            lib, sim, calls = results[(export, n)]
            target = {10: target10, 10000: target10k}.get(n)
            mark = ""
            if target is not None:
                mark = figure(target) + (" ok" if lib <= target else " OVER")
                if lib > target:
                    failures.append("%s at N=%d: %d > %d" % (export, n, lib, target))
            floor, ratio = "", ""
            if export in FLOORED:
                if ("floor:" + export, n) not in results:
                    floor = "-"
                    failures.append("%s at N=%d: floor not measured" % (export, n))
                else:
                    floor_lib, _, floor_calls = results[("floor:" + export, n)]
                    r = lib / floor_lib
                    floor = figure(floor_lib)
                    ratio = "%.2f" % r + (" ok" if r <= MAX_FLOOR_RATIO else " OVER")
                    if r > MAX_FLOOR_RATIO:
                        failures.append("%s at N=%d: %.2f times the floor > %.2f"
                                        % (export, n, r, MAX_FLOOR_RATIO))
                    if floor_calls != calls:
                        failures.append("%s at N=%d: the floor makes %d platform calls, the "
                                        "export %d" % (export, n, floor_calls, calls))
            row += [figure(lib), mark, floor, ratio, figure(sim), str(calls),
                    "%.0f" % (sim / calls) if calls else "-"]
        growth = ""
        if (export, 1000) in results and (export, 10000) in results:
            g = results[(export, 10000)][0] / results[(export, 1000)][0] / 10
            growth = "%.2f" % g + ("" if g <= MAX_GROWTH else " OVER")
            if g > MAX_GROWTH:
                failures.append("%s: growth %.2f > %.2f" % (export, g, MAX_GROWTH))
        row.append(growth)
        rows.append(row)
    widths = [max(len(r[i]) for r in rows) for i in range(len(header))]
    for r in rows:
        print("  ".join(c.ljust(w) if i == 0 else c.rjust(w)
                        for i, (c, w) in enumerate(zip(r, widths))).rstrip())
    print()
    print("lib: instructions of the library itself per call; sim: the simulator's, inclusive;")
    print("calls: platform calls; growth: library instructions from N=1000 to N=10000 / 10;")
    print("floor: the hand-written floor's own instructions (bench/floor.cpp); ratio: lib / floor,")
    print("at most %.1f." % MAX_FLOOR_RATIO)
    if failures:
        print("\nnot met:\n  " + "\n  ".join(failures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
