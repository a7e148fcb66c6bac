"""Runs scripts/balance on two seeds and six levels and checks what it wrote: the page, its
plots (real PNG files), the per-level table with one row per level and both policies, and the
gathered attempts with the per-departure fields."""
import json
import os
import re
import shutil
import subprocess
import sys

script, binary, out = sys.argv[1:4]
shutil.rmtree(out, ignore_errors=True)
r = subprocess.run(["/usr/bin/python3", script, "--seeds", "2", "--levels", "6", "--attempts", "2",
                    "--hands", "2", "--jobs", "2", "--binary", binary, "--out", out], capture_output=True, text=True)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


check(r.returncode == 0, f"scripts/balance exited {r.returncode}: {r.stderr[-2000:]}")
check("6 of 6 levels" in r.stdout or re.search(r"\d+ of 6 levels outside the goals", r.stdout),
      f"no summary line: {r.stdout!r}")
check("balance: " in r.stderr and "runs" in r.stderr, "no progress line on stderr")

page_path = os.path.join(out, "index.html")
check(os.path.exists(page_path), "no index.html")
page = open(page_path).read() if os.path.exists(page_path) else ""
images = re.findall(r"<img src='([^']+)'", page)
check(len(images) == 6, f"expected 6 plots on the page, found {images}")
for name in images:
    path = os.path.join(out, name)
    check(os.path.exists(path) and open(path, "rb").read(8) == b"\x89PNG\r\n\x1a\n", f"{name} is not a PNG")
rows = re.findall(r"<tr><td>(\d+)</td>", page)
check(rows == [str(i) for i in range(1, 7)], f"table rows {rows}")
check("perfect<br>win" in page and "human<br>win" in page, "both policies in the table")

table = open(os.path.join(out, "table.md")).read() if os.path.exists(os.path.join(out, "table.md")) else ""
check(len([l for l in table.splitlines() if re.match(r"\| \d+ \|", l)]) == 6, "table.md has six level rows")
# Level 1 is one bus with room for the whole crowd: a goal on timing the release does not apply.
row1 = next((l for l in table.splitlines() if l.startswith("| 1 |")), "")
check("nothing to time" in row1 and "human wins" not in row1, f"level 1 not marked as having nothing to time: {row1}")
misses = [l for l in table.splitlines() if "human wins" in l]
check(all(re.search(r"\((within|beyond) noise: 90 % interval \d+%-\d+%\)", l) for l in misses),
      f"a human-band miss without its interval: {misses}")
row2 = next((l for l in table.splitlines() if l.startswith("| 2 |")), "")
check(row2 and "nothing to time" not in row2, f"level 2 (two buses) marked as having nothing to time: {row2}")

attempts = json.load(open(os.path.join(out, "attempts.json"))) if os.path.exists(os.path.join(out, "attempts.json")) else []
check({(a["policy"], a["level"]) for a in attempts} == {(p, l) for p in ("perfect", "human") for l in range(1, 7)},
      "an attempt for every policy and level")
check(all(1 <= a["attempt"] <= 2 for a in attempts), "at most --attempts attempts per level")
# The quick human plays each seed with two hands, the perfect player (no spread) with one.
hands = {(a["policy"], a["hand"]) for a in attempts}
check(hands == {("perfect", 0), ("human", 0), ("human", 1)}, f"hands per policy: {sorted(hands)}")
human = [a for a in attempts if a["policy"] == "human" and a["attempt"] == 1 and a["level"] > 1]
releases = {h: [d["hold_s"] for a in sorted(human, key=lambda a: (a["seed"], a["level"])) if a["hand"] == h
                for d in a["departures"]] for h in (0, 1)}
check(releases[0] != releases[1], "the second hand let go at the same moments as the first")
deps = [d for a in attempts for d in a["departures"]]
check(deps and all({"vehicle", "capacity", "at_release", "at_shut", "at_departure", "hold_s", "rating"} <= d.keys()
                   for d in deps), "departure fields")
check(all(d["at_release"] <= d["at_shut"] <= d["at_departure"] for d in deps if not d.get("alighting")),
      "counts only grow after the release")
check(all(a["result"] != "won" or a["stars"] in (1, 2, 3) for a in attempts), "won attempts have 1-3 stars")
check(all(a["result"] != "lost" or a.get("cause") for a in attempts), "every loss has a cause")

if failures:
    print("\n".join("FAIL: " + f for f in failures))
    sys.exit(1)
print("ok:", len(attempts), "attempts,", len(images), "plots")
