#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target into fuzz/corpus/<target>/.

Run it again after changing a seed here; the files it writes are kept in the
repository, so the fuzz runs need no Python.
"""
import hashlib
import hmac
import json
import math
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent


def write(target, name, data):
    folder = HERE / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    (folder / name).write_bytes(data)


# site_answer: the first byte picks the record (its value modulo 10), the rest is the body.
PILOT, AIRPORT, ASSIGNMENTS, FLEET, TRAVEL, FINISH, KEPT, NO_RECORD, ERROR_BODY, FLIGHT_ID = range(10)


def answer(name, record, body):
    write("site_answer", name, bytes([record]) + body.encode())


def site_answers():
    answer("pilot", PILOT, json.dumps({
        "id": 7, "username": "ava", "display_name": "Ava Lind", "balance_cr": "12,500.50",
        "current_icao": "EGLL", "airline": None}))
    answer("pilot_repeated_key", PILOT, '{"id":1,"id":2,"username":"x"}')
    answer("airport", AIRPORT, '{"icao":"LFPG","name":"Paris CDG","lat":"49.0097","lon":2.5479}')
    answer("assignments", ASSIGNMENTS, json.dumps({
        "day": "2026-12-14", "location": "EGLL", "assignments": [
            {"id": 11, "fleet_id": "4", "registration": "G-ABCD", "aircraft": "A320", "dep": "EGLL",
             "arr": "LFPG", "dep_name": "Heathrow", "arr_name": None, "rank": "FO", "military": 0,
             "distance_nm": "188.4", "pax": 150, "cargo_kg": 0, "status": "open", "here": "yes",
             "away_nm": 0, "fare": 1.5e2},
            {"id": 12, "id ": 13, "here": False, "pax": 1e12, "distance_nm": "inf"}]}))
    answer("fleet", FLEET, '{"at":"EGLL","aircraft":[{"id":4,"registration":"G-ABCD","type":"A320",'
                           '"icao":"A320","seats":180,"cargo_kg":"2000","own":true}]}')
    answer("travel", TRAVEL, '{"location":"LFPG","balance_cr":12000,"fare":"500"}')
    answer("finish", FINISH, json.dumps({
        "flight_id": 99, "approved": True, "reasons": ["Landing too hard", "Slew used"], "score": "87",
        "revenue_cr": 1234.5, "distance_nm": 188, "bonus_cr": None, "report_url": "/flights/99"}))
    answer("finish_absolute_report", FINISH, '{"flight_id":"-0","approved":"1","report_url":"https://x.example/r"}')
    answer("kept_unicode", KEPT, '{"a":"\\u00e9\\ud83d\\ude00","b":[1.5e-300,-0,18446744073709551615]}')
    write("site_answer", "kept_invalid_utf8", bytes([KEPT]) + b'{"a":"\xff\xfe"}')
    answer("no_record", NO_RECORD, '{"ok":true}')
    answer("error_body", ERROR_BODY, '{"error":"Flight already filed."}')
    answer("flight_id_string", FLIGHT_ID, '{"flight_id":"+2147483647"}')
    answer("flight_id_too_big", FLIGHT_ID, '{"flight_id":2147483648}')
    # The deep shapes: a pilot whose name is 60,000 nested arrays, and plain brackets.
    depth = 60000
    answer("deep_display_name", PILOT, '{"display_name":' + "[" * depth + "]" * depth + "}")
    answer("deep_brackets_unbalanced", KEPT, "[" * 50000)
    answer("deep_brackets_balanced", KEPT, "[" * 50000 + "]" * 50000)
    answer("deep_objects", FINISH, '{"a":' * 20000 + "1" + "}" * 20000)


# rref_reply / simconnect_record: a list of [time step][length, 2 bytes LE][bytes].
# ofp_answer: the first byte picks SimBrief's answer (0), its fetch status (1), the
# journal's stored OFP (2) or a moment and a duration (3); the rest is the text.
READ_OFP, FETCH_STATUS, STORED_OFP, MOMENT = range(4)


def ofp(name, kind, text):
    write("ofp_answer", name, bytes([kind]) + text.encode())


def ofp_answers():
    fix = {"ident": "WU601", "type": "wpt", "pos_lat": "51.530200", "pos_long": "-0.529100", "stage": "CRZ",
           "altitude_feet": "2000", "wind_data": [{"altitude": "0", "wind_dir": "240", "wind_spd": "8"}]}
    v2 = {
        "fetch": {"userid": "4512773", "status": "Success"},
        "params": {"request_id": "171093551", "time_generated": "2026-05-01T07:42:19Z", "units": "kgs"},
        "general": {"icao_airline": "NWV", "flight_number": "109", "initial_altitude": "02000",
                    "route_distance": "9", "cruise_mach": ".82"},
        "origin": {"icao_code": "EGLL", "pos_lat": "51.477500", "pos_long": "-0.461389"},
        "destination": {"icao_code": "EGWU", "pos_lat": "51.553000", "pos_long": "-0.418167"},
        "alternate": [{"icao_code": "EGKK", "pos_lat": "51.148056", "pos_long": "-0.190278"}],
        "navlog": [fix, dict(fix, ident="EGWU", type="apt", pos_lat="51.553", pos_long="-0.418167")],
        "aircraft": {"icaocode": "A320", "reg": "G-NWVA"},
        "fuel": {"plan_ramp": "5200", "plan_landing": "4690"},
        "times": {"est_block": "00:14:00"},
        "weights": {"pax_count": "90", "pax_count_actual": "90", "cargo": "1350"},
    }
    ofp("version_2", READ_OFP, json.dumps(v2))
    v1 = dict(v2, params={"request_id": 171093551, "time_generated": "1777621339", "units": "lbs"},
              alternate={"icao_code": {}}, navlog={"fix": fix}, times={"est_block": "840"})
    ofp("version_1_pounds", READ_OFP, json.dumps(v1))
    across = dict(v2, navlog=[dict(fix, pos_lat="47.2", pos_long="179.6"), dict(fix, pos_lat="47.0",
                                                                               pos_long="-172.0")])
    ofp("across_180", READ_OFP, json.dumps(across))
    ofp("refused", READ_OFP, '{"fetch":{"status":"Error: Unknown UserID"}}')
    ofp("html", READ_OFP, "<!DOCTYPE html><html><body>Down for maintenance</body></html>")
    ofp("fetch_status", FETCH_STATUS, '{"fetch":{"status":"Error: No flight plan on file"}}')
    ofp("stored", STORED_OFP, json.dumps({
        "id": "171094002", "generated_at": 1777604751, "airline": "NWV", "flight_number": "6",
        "origin": {"icao": "RJTT", "at": [35.552258, 139.779694]}, "destination": {"icao": "KLAX", "at": None},
        "alternate": None, "aircraft_type": "B77W", "registration": "N778NW", "pax": 332, "cargo_kg": 11975,
        "block_minutes": 620.0, "ramp_fuel_kg": 105981.86, "landing_fuel_kg": 12315.03, "distance_nm": 4890,
        "cruise_ft": 33000, "route": [["47N180E", 47.2, 179.6]]}))
    ofp("moment", MOMENT, "2026-10-03T23:18:38+02:00")
    ofp("duration", MOMENT, "10:20:00")


def chunk(step, payload):
    return bytes([step]) + struct.pack("<H", len(payload)) + payload


def rref(pairs, tail=b""):
    return b"RREF\0" + b"".join(struct.pack("<if", i, v) for i, v in pairs) + tail


def parked_values(changes=None):
    values = {0: 51.4706, 1: -0.4619, 2: 25.0, 3: 0.0, 4: 0.0, 5: 0.0, 6: 270.0, 7: 2.0, 8: 1.0, 9: 1.0,
              10: 8000.0, 11: 1.0, 12: 1.0, 13: 0.0, 14: 0.0, 15: 0.0, 16: 1.0, 17: 1.0, 18: 0.0}
    values.update(changes or {})
    return sorted(values.items())


def rref_replies():
    write("rref_reply", "parked", chunk(3, rref(parked_values())))
    flight = [
        parked_values(),
        parked_values({16: 0.0}),
        parked_values({3: 8.0, 16: 0.0}),
        parked_values({3: 40.0, 4: 80.0, 16: 0.0}),
        parked_values({3: 75.0, 4: 150.0, 8: 0.0, 2: 80.0, 5: 1500.0, 16: 0.0}),
        parked_values({3: 120.0, 4: 230.0, 8: 0.0, 2: 900.0, 5: 1800.0, 16: 0.0}),
        parked_values({3: 70.0, 4: 140.0, 8: 0.0, 2: 30.0, 5: -600.0, 16: 0.0}),
        parked_values({3: 65.0, 4: 130.0, 8: 1.0, 2: 25.0, 5: -180.0, 9: 1.4, 16: 0.0}),
        parked_values({3: 5.0, 4: 0.0, 16: 0.0}),
        parked_values({17: 0.0}),
        parked_values({17: 0.0}),
    ]
    write("rref_reply", "short_flight", b"".join(chunk(40, rref(v)) for v in flight))
    nan, inf = math.nan, math.inf
    odd = parked_values({0: nan, 1: inf, 2: -inf, 3: nan, 9: nan, 11: inf, 12: nan, 18: 0.0})
    foreign = [(-1, 1.0), (19, 5.0), (2**31 - 1, 2.0), (-(2**31), 3.0), (1000, nan)]
    write("rref_reply", "nan_inf_foreign_indices",
          chunk(2, rref(odd + foreign, tail=b"\x01\x02\x03")) + chunk(2, rref(foreign * 20)) +
          chunk(250, rref(parked_values({18: nan}))))
    write("rref_reply", "not_rref_and_short",
          chunk(1, b"RREF") + chunk(1, b"RREF\0abc") + chunk(1, b"DATA\0" + b"\0" * 40))
    write("rref_reply", "time_jumps", b"".join(chunk(s, rref(parked_values({3: 200.0, 8: 0.0})))
                                              for s in (0, 255, 0, 201, 0)))


# SimConnect records: size, version, kind, then the kind's fields.
def record(kind, body, stated=None):
    size = 12 + len(body) if stated is None else stated
    return struct.pack("<III", size, 6, kind) + body


def data_block(title=b"Airbus A320neo Pelmora", **changes):
    # ..., parking brake, engine count, engines 1 to 4, touchdown velocity
    values = [51.4706, -0.4619, 83.0, 0.0, 0.0, 0.0, 270.0, 2.0, 1.0, 1.0, 17600.0, 1.0, 0.0, 0.0, 0.0,
              1.0, 2.0, 0.0, 1.0, 0.0, 0.0, 0.0]
    for index, value in changes.items():
        values[int(index[1:])] = value
    return title.ljust(256, b"\0")[:256] + struct.pack("<22d", *values)


def object_data(block, request=0, stated=None):
    # request id, object id, definition id, flags, entry number, out of, count
    body = struct.pack("<7I", request, 1, 0, 0, 1, 1, 18) + block
    return record(8, body, stated)


def simconnect_records():
    open_record = record(2, b"\0" * 256)
    write("simconnect_record", "open_then_data",
          chunk(0, open_record) + chunk(3, object_data(data_block())) +
          chunk(3, object_data(data_block(v3=30.0, v15=0.0))))
    write("simconnect_record", "exception_event_quit",
          chunk(0, record(1, struct.pack("<III", 7, 0, 0))) + chunk(0, record(4, struct.pack("<III", 0, 0, 0))) +
          chunk(0, record(3, b"")))
    landing = [data_block(v9=0.0, v5=-300.0, v4=140.0, v3=140.0, v2=600.0),
               data_block(v9=1.0, v5=-150.0, v4=130.0, v3=130.0, v8=1.6),
               data_block(v9=1.0, v5=-150.0, v4=130.0, v3=130.0, v21=-3.2, v8=1.6)]
    write("simconnect_record", "touchdown", b"".join(chunk(5, object_data(b)) for b in landing))
    # A record that says it is larger than what was delivered, and one that says it is smaller.
    write("simconnect_record", "lying_size_larger",
          chunk(0, object_data(data_block(), stated=0xFFFFFFFF)[:300]))
    write("simconnect_record", "lying_size_smaller", chunk(0, object_data(data_block(), stated=200)))
    write("simconnect_record", "lying_size_header_only", chunk(0, object_data(data_block(), stated=12)))
    # The touchdown velocity (row 22) refused: its exception, then blocks without it.
    refusal = record(1, struct.pack("<III", 7, 22, 3))
    write("simconnect_record", "refused_row",
          chunk(0, refusal) + b"".join(chunk(5, object_data(b[:-8])) for b in landing))
    bad_title = b"\xc3\x28\xff  spaced\xe2\x82  " + b"\0hidden"
    write("simconnect_record", "title_invalid_utf8",
          chunk(0, object_data(data_block(title=bad_title, v0=math.nan, v10=math.inf))))
    write("simconnect_record", "title_unterminated", chunk(0, object_data(data_block(title=b"A" * 256))))


# bridge_datagram: a list of [time step][length, 2 bytes LE][datagram] like the
# replies above. Format 3: "PMBR", version, kind, flags (bit 0: a 16-byte HMAC
# tag ends it), token, sequence number, body. Hellos carry the run key's tag when
# paired; everything else the session key's, here of the challenge 0, 1, ..., 15.
BRIDGE_CODE = b"K7QM3XPD"  # the fuzz target checks tags against this code
BRIDGE_SECRET = hashlib.pbkdf2_hmac("sha256", BRIDGE_CODE, b"pelmora-msfs-bridge pairing code", 200000, 32)
BRIDGE_CHALLENGE = bytes(range(16))


def bridge_run_key(token):
    return hmac.new(BRIDGE_SECRET, b"pelmora-msfs-bridge datagram key" + struct.pack("<Q", token),
                    hashlib.sha256).digest()


def bridge_session_key(token, paired):
    # no code: the empty key, which HMAC pads with zeros as it does 32 zero bytes
    secret = BRIDGE_SECRET if paired else bytes(32)
    return hmac.new(secret, b"pelmora-msfs-bridge session key" + struct.pack("<Q", token) + BRIDGE_CHALLENGE,
                    hashlib.sha256).digest()


def bridge(kind, body, token, sequence, signed=False, version=3, paired=None):
    """A hello is signed with the run key when `signed`; anything else always
    with the session key, of the paired run unless `paired` says otherwise."""
    hello = kind == 0
    tagged = signed or not hello
    datagram = b"PMBR" + struct.pack("<HBBQQ", version, kind, 1 if tagged else 0, token, sequence) + body
    if tagged:
        key = bridge_run_key(token) if hello else bridge_session_key(token, signed if paired is None else paired)
        datagram += hmac.new(key, datagram, hashlib.sha256).digest()[:16]
    return datagram


def bridge_sample(t, lat=51.4706, lon=-0.4619, alt=80.0, gs=0.0, ias=0.0, vs=0.0, flags=0b1110001,
                  touchdown=None):
    fields = [t, lat, lon, alt, gs, ias, vs, 270.0, 2.0, 1.0, 8000.0, 1.0, touchdown or 0.0]
    if touchdown is not None:
        flags |= 1 << 7
    return struct.pack("<13dH", *fields, flags)


def bridge_text(text):
    return struct.pack("<H", len(text)) + text


def bridge_flight(token, signed):
    """A hop from the stand and back, one datagram per step, numbered in order."""
    parked, brake_off, airborne = 0b1100001, 0b1000001, 0b1000000
    steps = [(0, b""), (2, bridge_text(b"Connected to MSFS.")), (3, bridge_text(b"Cessna 172 Skyhawk"))]
    t = 1.7e9 - 7200.0  # the bridge's clock, two hours behind
    # five seconds apart, as the time steps of the chunks (100) space their arrival
    figures = [dict(flags=parked), dict(flags=brake_off), dict(gs=10.0, flags=brake_off),
               dict(gs=60.0, ias=60.0, flags=brake_off),
               dict(alt=600.0, gs=90.0, ias=90.0, vs=900.0, flags=airborne),
               dict(alt=1500.0, gs=110.0, ias=110.0, vs=-500.0, flags=airborne),
               dict(alt=82.0, gs=65.0, ias=65.0, vs=-150.0, flags=brake_off, touchdown=-150.0),
               dict(gs=5.0, flags=brake_off), dict(flags=parked), dict(flags=parked)]
    samples = [bridge_sample(t + 5.0 * i, **f) for i, f in enumerate(figures)]
    steps += [(1, s) for s in samples]
    return [bridge(kind, body, token, n + 1, signed) for n, (kind, body) in enumerate(steps)]


def bridge_datagrams():
    write("bridge_datagram", "flight_unsigned", b"".join(chunk(100, d) for d in bridge_flight(7, False)))
    write("bridge_datagram", "flight_signed",
          b"".join(chunk(100, d) for d in bridge_flight(0x0123456789ABCDEF, True)))
    signed = bridge_flight(9, True)
    # sent again, out of order, with a wrong tag, in the session of no code among
    # the paired, from another run, and a challenge the link never takes
    wrong_tag = signed[4][:-1] + bytes([signed[4][-1] ^ 1])
    challenge = bridge(4, BRIDGE_CHALLENGE, 9, 1, signed=True)
    write("bridge_datagram", "replayed_reordered_forged",
          b"".join(chunk(3, d) for d in [signed[0], signed[3], signed[3], signed[2], wrong_tag, signed[1],
                                           bridge_flight(9, False)[5], bridge_flight(10, True)[0], challenge,
                                           signed[5]]))
    write("bridge_datagram", "time_out_of_line",
          b"".join(chunk(4, bridge(1, bridge_sample(t), 7, n + 1))
                   for n, t in enumerate([1.7e9, 1e18, -1.0, 1.7e9 + 3600.0, 1.7e9 - 60.0, 1.7e9 + 0.2])))
    nan = math.nan
    write("bridge_datagram", "old_format_and_odd",
          chunk(1, b"PMBR" + struct.pack("<HBBQ", 1, 0, 0, 7)) +
          chunk(1, bridge(1, bridge_sample(1.7e9), 7, 1, version=2)) +
          chunk(1, bridge(1, bridge_sample(1.7e9), 7, 1, version=4)) +
          chunk(1, bridge(1, bridge_sample(nan), 7, 2)) +
          chunk(1, bridge(2, struct.pack("<H", 600) + b"x" * 600, 7, 3)) +
          chunk(1, bridge(1, bridge_sample(1.7e9, flags=0xFFFF), 7, 4)) +
          chunk(1, bridge(0, b"", 7, 2**64 - 1, signed=True)) + chunk(1, bridge(4, b"short", 7, 5)) +
          chunk(1, b"PMBR"))


# xplane_beacon: a list of [how][length, 2 bytes LE][datagram]; bit 0 of `how` sends
# it to the group, bit 1 has an X-Plane answer first, the rest picks the sender.
def becn(name, port=49000, role=1, application=1, minor=2, raknet=True):
    body = struct.pack("<BBiiIH", 1, minor, application, 121000, role, port) + name + b"\0"
    if raknet:
        body += struct.pack("<H", 49010)
    return b"BECN\0" + body


def beacon_chunk(how, datagram):
    return bytes([how]) + struct.pack("<H", len(datagram)) + datagram


def xplane_beacons():
    on_group, answered = 1, 2
    write("xplane_beacon", "found_on_the_group", beacon_chunk(on_group | 20 << 2, becn(b"SIM-PC")))
    write("xplane_beacon", "sent_here_alone", beacon_chunk(20 << 2, becn(b"SIM-PC")))
    write("xplane_beacon", "after_an_answer",
          beacon_chunk(on_group | answered | 33 << 2, becn(b"EVIL\x1b[31m\x9b2J")) +
          beacon_chunk(on_group | 34 << 2, becn(b"OTHER")))
    write("xplane_beacon", "roles_and_versions",
          b"".join(beacon_chunk(on_group | i << 2, d) for i, d in enumerate([
              becn(b"VISUAL", role=2), becn(b"IOS", role=3), becn(b"PM", application=2),
              becn(b"OLD", minor=1, raknet=False), becn(b"NOPORT", port=0), becn(b"LOCAL", port=49000)])))
    write("xplane_beacon", "cut_and_unterminated",
          beacon_chunk(on_group, becn(b"SIM-PC")[:20]) + beacon_chunk(on_group, becn(b"X" * 600)[:-3]) +
          beacon_chunk(on_group, b"BECN") + beacon_chunk(on_group, b"RREF\0" + b"\0" * 30) +
          beacon_chunk(on_group, becn("名前\u202e".encode() + b"\xc3\x28")))


def settings_texts():
    full = {
        "SiteUrl": " https://pelmora-va.example/ ", "ApiKey": "dpapi:RnhZWg==", "Simulator": "xplane",
        "XPlaneHost": "  ", "XPlanePort": 49000,
        "LastPlan": {"FlightNumber": "PM12", "Departure": "EGLL", "Arrival": "LFPG", "Aircraft": "A320",
                     "Cargo": False, "Pax": 150, "CargoKg": 0, "PlannedMinutes": None, "AssignmentId": 77,
                     "FleetId": None},
        "TodayOnlyHere": True}
    write("settings_text", "full", json.dumps(full, indent=2))
    write("settings_text", "plain_key", '{"ApiKey":"  secret-key-123 ","Simulator":"MSFS","XPlanePort":-0}')
    write("settings_text", "bom_and_unknown", "\ufeff\ufeff" + '{"Extra":{"a":[1,{"b":null}]},"XPlanePort":65535}')
    write("settings_text", "wrong_types", '{"XPlanePort":65536,"TodayOnlyHere":"yes"}')
    write("settings_text", "unicode_spaces", '{"SiteUrl":"\\u00a0https://x.example\\u2003","XPlaneHost":"\\u3000h"}')
    write("settings_text", "deep", '{"Extra":' + "[" * 40 + "]" * 40 + "}")


def redirects():
    pairs = {
        "same_origin_relative": ("https://air.example/api/v1/me", "/api/v2/me"),
        "upgrade": ("http://air.example/api/v1/me", "https://air.example/api/v1/me"),
        "upgrade_odd_port": ("http://air.example:8080/x", "https://air.example:443/x"),
        "other_host": ("https://air.example/x", "https://evil.example/x"),
        "userinfo": ("https://air.example/x", "https://air.example@evil.example/x"),
        "userinfo_in_from": ("https://evil.example@air.example/x", "//air.example/y"),
        "case_and_port": ("HTTPS://AIR.example:443/x", "https://air.EXAMPLE/y"),
        "ipv6": ("http://[::1]:8080/x", "http://[::1]:8080/y?q#f"),
        "backslash": ("https://air.example/x", "https://air.example\\@evil.example/"),
        "scheme_relative": ("https://air.example/x", "//evil.example/y"),
        "leading_zero_port": ("https://air.example/x", "https://air.example:0443/y"),
        "dot_segments": ("https://air.example/a/b/c", "../../../../d"),
    }
    for name, (a, b) in pairs.items():
        write("api_key_redirect", name, a + "\n" + b)


def command_lines():
    lines = {
        "full": ["--site", "https://air.example", "--key", "k", "--dep", "egll", "--arr", "lfpg", "--aircraft",
                 "A320", "--pax", "150", "--flight", "PM1", "--minutes", "+75", "--sim", "msfs",
                 "--xplane-host", "10.0.0.2", "--xplane-port", "49001"],
        "cargo_and_limits": ["--site", "s", "--key", "", "--dep", "ß", "--arr", "i̇stanbul", "--cargo",
                             "-2147483648", "--xplane-port", "65536", "--minutes", "2147483648"],
        "dashes": ["--site", "--key", "-", "--dep", "--", "--arr", "x", "--pax", "-0", "--xplane-port", "-0"],
    }
    for name, args in lines.items():
        write("cli_options", name, "\0".join(args))


# wal_check: the first byte picks the page size the check is told (0: none; else 256 << (byte % 10)),
# the rest is a write-ahead log, here with 512-byte pages.
WAL_PAGE = 512


def wal_sum(data, s0=0, s1=0):
    for i in range(0, len(data), 8):
        x0, x1 = struct.unpack_from("<II", data, i)
        s0 = (s0 + x0 + s1) & 0xFFFFFFFF
        s1 = (s1 + x1 + s0) & 0xFFFFFFFF
    return s0, s1


def wal_log(pages, salts=(0x1234, 0x5678), sequence=3, generation_break=None):
    header = struct.pack(">IIIIII", 0x377F0682, 3007000, WAL_PAGE, sequence, *salts)
    s0, s1 = wal_sum(header)
    out = header + struct.pack(">II", s0, s1)
    for n, page in enumerate(pages):
        frame_salts = salts if generation_break is None or n < generation_break else (salts[0] - 1, 9)
        head = struct.pack(">II", n + 1, len(pages) if n == len(pages) - 1 else 0)
        s0, s1 = wal_sum(head + page, s0, s1)
        out += head + struct.pack(">IIII", *frame_salts, s0, s1) + page
    return out


def wal_logs():
    pages = [bytes([n + 1]) * WAL_PAGE for n in range(3)]
    sound = wal_log(pages)
    write("wal_check", "sound", bytes([1]) + sound)
    write("wal_check", "sound_no_page_size", bytes([0]) + sound)
    write("wal_check", "salt_changed", bytes([1]) + sound[:16] + bytes([sound[16] ^ 0x5A]) + sound[17:])
    write("wal_check", "header_zeroed", bytes([0]) + bytes(32) + sound[32:])
    middle = 32 + 24 + WAL_PAGE + 24 + 10
    write("wal_check", "frame_damaged", bytes([1]) + sound[:middle] + b"\xff" + sound[middle + 1:])
    write("wal_check", "earlier_generation_after", bytes([1]) + wal_log(pages, generation_break=2))
    write("wal_check", "hole_then_frame", bytes([1]) + sound + bytes(2 * (24 + WAL_PAGE)) + sound[32:32 + 24 + WAL_PAGE])
    write("wal_check", "cut_short", bytes([1]) + sound[:-100])


if __name__ == "__main__":
    site_answers()
    ofp_answers()
    rref_replies()
    simconnect_records()
    bridge_datagrams()
    xplane_beacons()
    settings_texts()
    redirects()
    command_lines()
    wal_logs()
