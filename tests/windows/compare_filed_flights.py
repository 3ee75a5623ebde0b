#!/usr/bin/env python3
"""Compares what two flights of the same scripted flight filed with the local site.

The two were read different ways (the MSFS link, and the MSFS bridge) from stand-in
libraries flying the same script from the same moment. Each program stamps samples
with its own clock and keeps every fifth of a second, so the tracks hold different
instants of the same path: the track is compared as a path, the figures as they are.

Usage: compare_filed_flights.py SITE_URL FLIGHT_ID OTHER_FLIGHT_ID
"""
import json
import math
import sys
import urllib.request


def filed(requests, flight_id):
    finish = [r for r in requests
              if r["method"] == "POST" and r["target"] == f"/api/v1/flights/{flight_id}/finish"
              and r["status"] == 200]
    if not finish:
        raise SystemExit(f"flight {flight_id} filed nothing")
    report = json.loads(finish[-1]["body"])
    points = []
    for r in requests:
        if (r["method"] == "POST" and r["target"] == f"/api/v1/flights/{flight_id}/positions"
                and r["status"] == 200):
            points += json.loads(r["body"])["points"]
    points += report["points"]
    return report, points


def metres_between(a, b):
    lat = math.radians((a["lat"] + b["lat"]) / 2)
    dx = math.radians(b["lon"] - a["lon"]) * math.cos(lat) * 6371000
    dy = math.radians(b["lat"] - a["lat"]) * 6371000
    return math.hypot(dx, dy)


def metres_from_path(point, path):
    """Distance on the ground from a point to the nearest leg of a path."""
    best = math.inf
    for a, b in zip(path, path[1:]):
        lat = math.radians(a["lat"])
        ax, ay = 0.0, 0.0
        bx = math.radians(b["lon"] - a["lon"]) * math.cos(lat) * 6371000
        by = math.radians(b["lat"] - a["lat"]) * 6371000
        px = math.radians(point["lon"] - a["lon"]) * math.cos(lat) * 6371000
        py = math.radians(point["lat"] - a["lat"]) * 6371000
        leg = bx * bx + by * by
        f = 0.0 if leg == 0 else max(0.0, min(1.0, (px * bx + py * by) / leg))
        best = min(best, math.hypot(px - f * bx, py - f * by))
    return best


def phases(points):
    seen = []
    for p in points:
        if not seen or seen[-1] != p["phase"]:
            seen.append(p["phase"])
    return seen


def compare(one, other):
    problems = []
    (report, track), (other_report, other_track) = one, other

    def same(name, a, b, within=0.0):
        if a is None or b is None:
            ok = a is None and b is None
        elif isinstance(a, (int, float)) and not isinstance(a, bool):
            ok = abs(a - b) <= within
        else:
            ok = a == b
        if not ok:
            problems.append(f"{name}: {a!r} against {b!r}")

    same("sim", report["sim"], other_report["sim"])
    # the rate is the one the simulator measured; the pitch is that of the last sample
    # in the air, which each program took at its own instant of the flare
    landing, other_landing = report["landing"], other_report["landing"]
    same("landing", landing is None, other_landing is None)
    if landing and other_landing:
        same("landing rate", landing["fpm"], other_landing["fpm"])
        same("landing G", landing["g"], other_landing["g"])
        same("landing pitch", landing["pitch"], other_landing["pitch"], within=0.5)
    same("rule figures", report["flags"], other_report["flags"])
    # each program's own clock, a few tenths of a second apart
    same("block off", report["block_off"], other_report["block_off"], within=2)
    same("block on", report["block_on"], other_report["block_on"], within=2)
    same("fuel used", report["fuel_used_kg"], other_report["fuel_used_kg"], within=0.2)
    same("final position (m)", metres_between(report["final"], other_report["final"]), 0.0, within=5)
    same("phases along the track", phases(track), phases(other_track))
    # a restarted bridge leaves a gap of a few seconds in one of them
    same("track points", len(track), len(other_track), within=max(10, len(track) // 4))
    for name, points, path in (("first", track, other_track), ("second", other_track, track)):
        airborne = [p for p in points if not p["on_ground"]]
        if not airborne:
            problems.append(f"the {name} track has no airborne point")
        worst = max(metres_from_path(p, path) for p in points)
        if worst > 15:
            problems.append(f"a point of the {name} track is {worst:.0f} m off the other's path")
    return problems


def main():
    site, flight, other = sys.argv[1:4]
    with urllib.request.urlopen(site.rstrip("/") + "/admin/requests", timeout=10) as answer:
        requests = json.load(answer)
    one, two = filed(requests, flight), filed(requests, other)
    problems = compare(one, two)
    for problem in problems:
        print(f"differs: {problem}", file=sys.stderr)
    if problems:
        return 1
    report, track = one
    print(f"the same flight: landing {report['landing']}, {len(track)} and {len(two[1])} track points, "
          f"phases {' > '.join(phases(track))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
