#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/ from the test fixtures
and hand-made hostile cases. Deterministic: run again after changing a case
and commit the output. Inputs that fuzz runs added coverage with (merged with
libFuzzer's -merge=1) and the inputs of fixed crashes are kept next to these
as "found-*" and are not touched here."""

import base64
import json
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIXTURES = ROOT / "tests" / "fixtures"
CORPUS = ROOT / "fuzz" / "corpus"


def put(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    (folder / ("seed-" + name)).write_bytes(data)


# --- box frames ------------------------------------------------------------

def f64(v):
    return struct.pack("<d", float(v))


def text(s):
    b = s.encode("utf-8")
    return struct.pack("<I", len(b)) + b


def value(v):
    if v is None:
        return b"\x00"
    if isinstance(v, bool):
        return b"\x03" + (b"\x01" if v else b"\x00")
    if isinstance(v, int):
        return b"\x01" + f64(v)
    if isinstance(v, float):
        return b"\x02" + f64(v)
    if isinstance(v, str):
        return b"\x04" + text(v)
    if isinstance(v, bytes):
        return b"\x05" + struct.pack("<I", len(v)) + v
    if isinstance(v, list):
        return b"\x0a" + struct.pack("<I", len(v)) + b"".join(value(x) for x in v)
    if isinstance(v, dict):
        out = b"\x0b" + struct.pack("<I", len(v))
        for k, x in v.items():
            out += value(k) + value(x)
        return out
    raise TypeError(v)


def frame(key, body=None, raw_value=None):
    k = key.encode("utf-8")
    payload = b"\x01" + bytes([len(k)]) + k
    if raw_value is not None:
        payload += raw_value
    elif body is not ...:
        payload += value(body)
    length = 4 + len(payload) + 4
    head = struct.pack("<I", length) + payload
    return head + struct.pack("<I", zlib.crc32(head) & 0xFFFFFFFF)


def delete(key):
    return frame(key, ...)


def box_seeds():
    put("fuzz_box", "empty", b"")
    put("fuzz_box", "values", frame("a", 1) + frame("b", 2.5) + frame("c", "text") + frame("d", True)
        + frame("e", None) + frame("f", b"\x00\x01") + frame("g", [1, "x", [2]]) + frame("h", {"k": [1, 2]}))
    put("fuzz_box", "replace-delete", frame("a", 1) + frame("a", 2) + delete("a") + frame("b", "kept"))
    whole = frame("a", "first") + frame("b", "second")
    put("fuzz_box", "torn-tail", whole + frame("c", "third")[:-3])
    put("fuzz_box", "bad-crc-middle", frame("a", 1) + frame("b", 2)[:-1] + b"\xff" + frame("c", 3))
    # A whole frame of a type this version does not know, then later frames.
    put("fuzz_box", "unknown-type", frame("x", raw_value=b"\x7f\x00\x00") + frame("y", "after"))
    put("fuzz_box", "unknown-then-delete", frame("x", raw_value=b"\x7f") + delete("x"))
    put("fuzz_box", "int-key", b"".join([
        (lambda head: head + struct.pack("<I", zlib.crc32(head) & 0xFFFFFFFF))(
            struct.pack("<I", 4 + 1 + 4 + 9 + 4) + b"\x00" + struct.pack("<I", 7) + value(3))]))
    # Counts that lie about what follows, and nesting at and past the cap.
    put("fuzz_box", "lying-count", frame("l", raw_value=b"\x0a" + struct.pack("<I", 0xFFFFFFF0) + b"\x00"))
    put("fuzz_box", "lying-text", frame("t", raw_value=b"\x04" + struct.pack("<I", 0x7FFFFFFF) + b"ab"))
    deep = b"\x0a\x01\x00\x00\x00" * 64 + b"\x00"
    put("fuzz_box", "deep-64", frame("n", raw_value=deep))
    put("fuzz_box", "deep-65", frame("n", raw_value=b"\x0a\x01\x00\x00\x00" + deep))
    put("fuzz_box", "length-huge", struct.pack("<I", 0xFFFFFFFF) + b"\x01\x01a")
    put("fuzz_box", "length-small", struct.pack("<I", 3) + b"\x01\x01a")
    put("fuzz_box", "nan", frame("d", float("nan")) + frame("l", [float("inf"), -0.0]))
    put("fuzz_box", "datetime-bigint", frame("t", raw_value=b"\x12" + f64(1.7e12) + b"\x01")
        + frame("u", raw_value=b"\x10" + f64(-1e300)) + frame("b", raw_value=b"\x11\x03123"))


# --- JSON replies ------------------------------------------------------------

def json_seeds():
    for path in sorted((FIXTURES / "static_data").rglob("*.json")) + sorted((FIXTURES / "sample_backend").glob("*.json")):
        data = path.read_bytes()
        if len(data) <= 64 * 1024:
            put("fuzz_json", path.relative_to(FIXTURES).as_posix().replace("/", "_"), data)
    cases = {
        "deep-512": "[" * 512 + "]" * 512,
        "deep-513": "[" * 513 + "]" * 513,
        "brackets-200k": "[" * 200_000,
        "brackets-in-string": '"' + "[" * 1000 + '"',
        "big-numbers": '{"a": 1e400, "b": -1e400, "c": 18446744073709551616, "d": -9223372036854775809, "e": 0.0000001}',
        "id-exact": '{"id": 9007199254740993, "match_id": 9223372036854775807}',
        "surrogates": '{"s": "\\ud800", "t": "\\udc00\\ud800", "u": "\\u0000"}',
        "bom": "\ufeff{}",
        "two-documents": "{} {}",
        "duplicate-keys": '{"a": 1, "a": "two"}',
        "match-end": '{"match_id": "8123456789", "session_data": {"hero_id": 1, "is_radiant": false, "kills": 3,'
                     ' "deaths": 1e308, "assists": "4", "result": "Win", "duration": -1}}',
        "lessons": '{"status": "ready", "requests": {"used": 2, "limit": 3}, "message": "ok"}',
        "throttle": '{"error": "too_many", "resets_at": "2026-01-01T00:00:00Z", "retry_after": 99999999999999}',
        "hotkeys": '{"push_to_talk": {"key": "F13", "modifiers": ["ctrl", "alt", "meta", 7]}}',
        "voice": '{"phase": "loading", "progress": 1.5, "total": -1}',
    }
    for name, data in cases.items():
        put("fuzz_json", name, data)


# --- manifests -------------------------------------------------------------

def manifest_seeds():
    # A signature of "*" makes the target sign the body with its own key.
    for path in sorted((FIXTURES / "coach" / "manifests").glob("*.json")):
        case = json.loads(path.read_text())
        body = base64.b64decode(case.get("body_base64", ""))
        headers = {k.lower(): v for k, v in case.get("headers", [])}
        content_type = headers.get("content-type", "application/json")
        signature = headers.get("x-coach-manifest-signature")
        if path.stem == "baseline":
            signature = "*"
        head = content_type if signature is None else content_type + "|" + signature
        put("fuzz_manifest", path.stem, head.encode("latin-1", "replace") + b"\n" + body)
    app = json.dumps({
        "version": "2.5.0", "min_supported_version": "2.0.0", "release_notes_url": "https://127.0.0.1/notes",
        "rollout_percent": 50,
        "platforms": {"linux": {"url": "https://127.0.0.1/q.deb", "sha256": "ab" * 32, "size": 1234,
                                "signature": "00" * 32}}}).encode()
    put("fuzz_manifest", "app-release", b"application/json|*\n" + app)
    envelope = json.dumps({"app": "1.4.0", "at": "2026-01-01T00:00:00.000Z", "body": "{}", "sig": "00"}).encode()
    put("fuzz_manifest", "cache-envelope", b"application/json\n" + envelope)
    put("fuzz_manifest", "latin1-charset", b"text/plain; charset=iso-8859-1|*\n{\"schema\": 1, \"x\": \"\xe9\"}")
    put("fuzz_manifest", "unknown-charset", b"application/json; charset=x-unknown|*\n{}")
    put("fuzz_manifest", "sig-with-blanks", b"application/json|  " + b"A" * 64 + b"  \n{}")
    put("fuzz_manifest", "deep", b"application/json|*\n" + b"[" * 600 + b"]" * 600)


# --- zip archives ----------------------------------------------------------

def zip_seeds():
    for path in sorted((FIXTURES / "coach" / "zips").glob("*.zip")):
        data = path.read_bytes()
        if len(data) <= 256 * 1024:
            put("fuzz_zip", path.stem, data)


# --- response headers ------------------------------------------------------

def header_seeds():
    lines = [
        "bytes 0-99/100", "bytes 100-199/*", " bytes 5-4/10", "bytes 0-9223372036854775807/9223372036854775807",
        "bytes 0-99999999999999999999/1", "bytes -1-5/10", "bytes \u0661-\u0662/\u0663", "items 0-1/2",
        'W/"abc"', '"strong"', "  W/", "120", "-1", "1e9", "999999999999999999999", "0.5", "nan", "inf",
        "Wed, 21 Oct 2015 07:28:00 GMT", "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
        "Sun Nov  6 08:49:37 1994", "Fri, 31 Dec 9999 23:59:59 GMT", "Thu, 01 Jan 1970 00:00:00 GMT",
        "max-age=3600", "no-store", "public, max-age=-1", "max-age=+5", "max-age=9223372036854775807", "immutable",
    ]
    put("fuzz_http_headers", "all-lines", "\n".join(lines))
    for i, line in enumerate(lines):
        put("fuzz_http_headers", f"line-{i:02d}", line)


# --- DSN, environment file, links -------------------------------------------

def config_seeds():
    cases = {
        "dsn": "https://0123456789abcdef@o1.ingest.127.0.0.1:9000/base/42",
        "dsn-no-key": "https://@127.0.0.1/42",
        "dsn-no-project": "https://k@127.0.0.1/",
        "dsn-ipv6": "http://k@[::1]:8080/7",
        "env": "# comment\nexport MAIN_API_URL=\"https://127.0.0.1:8443\"\nSENTRY_DSN='https://k@127.0.0.1/1'\n"
               "=novalue\nRELEASE_HOST_URL = http://127.0.0.1:1 \n\n  STATIC_DATA_URL=\"unterminated\n",
        "env-crlf": "A=1\r\nB=\"2\"\r\n",
        "link": "quorvalis://auth/callback?token=abc&firebase_token=def&state=1",
        "link-quoted": "\"quorvalis://auth/callback?token=abc\"",
        "link-fragment": "quorvalis://auth/callback#token=abc&x",
        "link-other-scheme": "https://127.0.0.1/?token=x",
        "link-newline": "quorvalis://a\nquorvalis://b",
        "link-bad-utf8": b"quorvalis://auth?token=\xff\xfe",
        "link-long": "quorvalis://auth/callback?token=" + "a" * 9000,
        "link-percent": "quorvalis://auth/callback?token=%zz%00%E2%82",
    }
    for name, data in cases.items():
        put("fuzz_config_links", name, data)


# --- webhook requests ------------------------------------------------------

def webhook_seeds():
    token = "wh-0123456789abcdef"
    body = json.dumps({"match_id": "8123456789", "session_data": {"hero_id": 1}})
    def post(headers, payload):
        return ("POST /match_end HTTP/1.1\r\n" + "".join(h + "\r\n" for h in headers) + "\r\n").encode() + payload
    base = ["Host: 127.0.0.1:41234", "Content-Type: application/json", "X-Quorvalis-Webhook-Token: " + token]
    cases = {
        "post": post(base + [f"Content-Length: {len(body)}"], body.encode()),
        "chunked": post(base + ["Transfer-Encoding: chunked"], b"5\r\n{\"a\":\r\n3;ext=1\r\n 1}\r\n0\r\nX-T: 1\r\n\r\n"),
        "chunked-lying": post(base + ["Transfer-Encoding: chunked"], b"ffffffffffffffff\r\nab"),
        "chunk-size-overflow": post(base + ["Transfer-Encoding: chunked"], b"10000000000000000\r\n"),
        "two-lengths": post(base + ["Content-Length: 2", "Content-Length: 3"], b"{}"),
        "length-and-chunked": post(base + ["Content-Length: 2", "Transfer-Encoding: chunked"], b"{}"),
        "length-negative": post(base + ["Content-Length: -1"], b""),
        "length-huge": post(base + ["Content-Length: 99999999999999999999"], b""),
        "length-over-cap": post(base + ["Content-Length: 65537"], b"{}"),
        "bare-lf": b"POST /match_end HTTP/1.1\nHost: 127.0.0.1\n\n",
        "no-token": post(base[:2] + ["Content-Length: 2"], b"{}"),
        "wrong-token": post(base[:2] + ["X-Quorvalis-Webhook-Token: nope", "Content-Length: 2"], b"{}"),
        "origin": post(base + ["Origin: https://evil.example", "Content-Length: 2"], b"{}"),
        "remote-host": post(["Host: 203.0.113.5"] + base[1:] + ["Content-Length: 2"], b"{}"),
        "ipv6-host": post(["Host: [::1]:41234"] + base[1:] + ["Content-Length: 2"], b"{}"),
        "absolute-form": b"POST http://127.0.0.1:41234/match_end?x=1 HTTP/1.1\r\n" + "\r\n".join(base[1:]).encode()
                         + b"\r\nContent-Length: 2\r\n\r\n{}",
        "get-health": b"GET / HTTP/1.1\r\nHost: localhost\r\n\r\n",
        "http-2": b"POST / HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n",
        "control-char": post(base + ["X-A: a\x01b", "Content-Length: 0"], b""),
        "obs-fold": post(base + ["X-A: a", " folded", "Content-Length: 0"], b""),
        "long-line": b"GET /" + b"a" * 5000 + b" HTTP/1.1\r\n\r\n",
        "many-headers": post(base + [f"X-{i}: {i}" for i in range(70)], b""),
        "bad-utf8-body": post(base + ["Content-Length: 4"], b"\"\xff\xfe\""),
        "pipelined": post(base + ["Content-Length: 2"], b"{}") + b"GET / HTTP/1.1\r\n\r\n",
        "gzip-coding": post(base + ["Transfer-Encoding: gzip"], b""),
    }
    for name, data in cases.items():
        put("fuzz_webhook", name, data)


# --- coach runtime files, flight recorder, forensics ------------------------

def coach_file_seeds():
    cases = {
        "heartbeat": '{"ts": 1767225600.5, "pid": 4242, "match_id": 8123456789, "state": "in_game", "clock": 600,'
                     ' "rss_mb": 812.5, "workers": {"voice": true, "gsi": "yes"}}',
        "session": '{"session_id": "s-1", "coach_start_ts": 1767225000, "runtime_dir": "/tmp/x",'
                   ' "runtime_dir_injected": true, "schema_version": 1}',
        "episode": '{"episode_id": "e1", "owner": "app", "coach_pid": 1, "detected_at": 1e308,'
                   ' "failure_class": "oom", "reported_by": ["app", 3]}',
        "beacon": '{"ts": -1, "sentinel_pid": 18446744073709551615}',
        "ndjson": '{"ts": 3, "rss_mb": 1}\n{"ts": 1, "rss_mb": 2}\nnot json\n{"ts": "NaN"}\n{"ts": 2, "cpu_pct": 50}\n',
        "forensics": '{"events": [{"Id": 41, "ProviderName": "Kernel-Power", "TimeCreated": "/Date(1767225600000)/",'
                     ' "Message": "x", "Properties": [1, "a"]}], "gpu": [{"Name": "GPU", "DriverVersion": "1",'
                     ' "Status": "OK", "ConfigManagerErrorCode": 43}], "minidump": {"Path": "C:\\\\x.dmp",'
                     ' "LastWriteTimeUtc": "2026-01-01T00:00:00Z", "Length": 10}, "boot_time": "2026-01-01T00:00:00Z"}',
        "journal": "2026-01-01T00:00:00+0000 host kernel: Out of memory: Killed process 42\n"
                   "-- Boot 0123 --\n2026-13-45T99:99:99 garbage\n",
        "nul-padded": '{"ts": 1}' + "\x00" * 64,
    }
    for name, data in cases.items():
        put("fuzz_coach_files", name, data)
    # Rings as the coach writes them: a 64-byte header ("QFR1", version,
    # record size, capacity, guards, session id) and fixed-size records that
    # start and end with their commit number.
    def ring_header(record_size=96, capacity=4, magic=b"QFR1", version=1):
        head = bytearray(64)
        head[0:4] = magic
        struct.pack_into("<HHIII", head, 4, version, record_size, capacity, 0xA5A5A5A5, 0x5A5A5A5A)
        head[20:36] = b"session-0123456"[:16].ljust(16, b"\0")
        struct.pack_into("<d", head, 36, 2.5)
        return bytes(head)

    def record(commit, ts, rss, record_size=96, tail=None):
        rec = bytearray(record_size)
        struct.pack_into("<I", rec, 0, commit)
        struct.pack_into("<dff", rec, 4, ts, rss, float("nan"))
        struct.pack_into("<I", rec, record_size - 4, commit if tail is None else tail)
        return bytes(rec)

    put("fuzz_coach_files", "ring", ring_header() + record(1, 100.0, 500) + record(2, 101.0, 510) + record(3, 99.5, 520))
    put("fuzz_coach_files", "ring-torn", ring_header() + record(1, 100.0, 500) + record(2, 101.0, 510, tail=1)
        + record(3, 102.0, 1)[:40])
    put("fuzz_coach_files", "ring-nan-ts", ring_header() + record(1, float("nan"), 1) + record(2, 5.0, 2)
        + record(3, float("inf"), 3) + record(4, -1e308, 4))
    put("fuzz_coach_files", "ring-lying-capacity", ring_header(capacity=0xFFFFFFFF) + record(1, 1.0, 1))
    put("fuzz_coach_files", "ring-small-record", ring_header(record_size=24) + record(1, 1.0, 1, record_size=24) * 3)
    put("fuzz_coach_files", "ring-huge-record", ring_header(record_size=0xFFFF) + record(1, 1.0, 1))
    put("fuzz_coach_files", "ring-header-only", ring_header(capacity=0))


# --- Steam, GSI, callout rules ---------------------------------------------

def steam_seeds():
    put("fuzz_steam_gsi", "libraryfolders", '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"C:\\\\Program Files (x86)\\\\Steam"\n'
        '\t\t"apps" { "570" "123" }\n\t}\n\t"1" { "path" "D:\\\\SteamLibrary" }\n}\n')
    put("fuzz_steam_gsi", "libraryfolders-unterminated", '"libraryfolders" { "0" { "path" "E:\\\\Games')
    put("fuzz_steam_gsi", "libraryfolders-escapes", '"path" "a\\\\\\"b" "path"\t"\\\\\\\\x" "path""c"')
    put("fuzz_steam_gsi", "reg-query", "\r\nHKEY_CURRENT_USER\\Software\\Valve\\Steam\r\n    SteamPath    REG_SZ    c:/program files (x86)/steam\r\n"
        "    InstallPath    REG_SZ    C:\\Steam\r\n")
    cfg = (FIXTURES / "gsi" / "gamestate_integration_quorvalis.cfg").read_bytes()
    put("fuzz_steam_gsi", "gsi-cfg", cfg)
    put("fuzz_steam_gsi", "gsi-auth-bad", '"auth" { "token" "unterminated }')
    put("fuzz_steam_gsi", "callout-rules", json.dumps({
        "catalog": {"version": "3", "rules": [
            {"id": "stack", "role": "carry", "section": "farm", "text": "Stack the camp", "user_editable": True,
             "trigger": {"type": "time", "at_time_seconds": 53, "repeat_interval_seconds": 60,
                         "repeat_until_seconds": 900}},
            {"id": "rune", "roles": ["mid", 3], "trigger": {"type": "countdown", "fire_times": [115, 235.9, "x"]}}]},
        "fact_catalog": {"facts": [{"id": "hp_pct", "type": "number"}],
                         "items": [{"id": "bkb", "properties": [{"id": "cd", "value": 70}]}]},
        "user_rules": {
            "builtin_overrides": {"carry:stack": {"enabled": False, "threshold": 2.5, "text": "Go"}, "rune": None},
            "custom_prompts": [{"id": "p1", "text": "Ward", "trigger": {"at_time_seconds": 600,
                                                                         "repeat_interval_seconds": 0}}],
            "conditional_prompts": [{"id": "c1", "text": "Heal", "chime": True, "quiet_gate": 1,
                                     "when": {"all": [{"fact": "hp_pct", "op": "<", "value": 30}]},
                                     "trigger": {"rearm_seconds": 30, "max_fires_per_match": 3,
                                                 "not_before_seconds": -1, "duration_seconds": 1e300}}]},
        "capabilities": ["builtin_text", "role_scoped", "chime", "quiet_gate", 7]}))
    put("fuzz_steam_gsi", "callout-wrong-types", '{"catalog": {"rules": {"id": 1}, "version": 3}, '
        '"user_rules": {"custom_prompts": "x", "builtin_overrides": []}, "fact_catalog": 1, "capabilities": null}')


# --- code-push index, patch folder, pending-apply record --------------------

def code_push_seeds():
    empty_sha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
    index = {"app_version": "1.4.2+37", "track": "stable", "patch_number": 3, "sha256": "ab" * 32, "size": 123456}
    put("fuzz_code_push", "index-signed", "*\n" + json.dumps(index))
    put("fuzz_code_push", "index-bad-signature", "00\n" + json.dumps(index))
    put("fuzz_code_push", "index-unsigned", json.dumps(index))
    put("fuzz_code_push", "index-no-patch", "*\n" + json.dumps({"app_version": "1.4.2+37", "track": "beta",
                                                                  "patch_number": None}))
    # Names the empty pack on disk: signature, version and hash all pass, the size does not.
    put("fuzz_code_push", "index-empty-pack", "*\n" + json.dumps(dict(index, sha256=empty_sha, size=0)))
    put("fuzz_code_push", "index-lies", "*\n" + json.dumps(dict(index, patch_number=3.0, size=-1,
                                                                  sha256=empty_sha.upper())))
    put("fuzz_code_push", "index-huge-numbers", "*\n" + '{"app_version":"1.4.2+37","track":"stable",'
        '"patch_number":18446744073709551615,"sha256":"' + "0" * 64 + '","size":9223372036854775808}')
    put("fuzz_code_push", "index-bad-texts", "*\n" + json.dumps(dict(index, app_version="../x", track="a b" * 40)))
    put("fuzz_code_push", "index-deep", "*\n" + '{"app_version":"1","track":"t","x":[[[[[1]]]]]}')
    put("fuzz_code_push", "rejected", "*\n" + json.dumps([{"app_version": "1.4.2+37", "patch_number": 3},
                                                             {"app_version": "1.4.2+37", "patch_number": "3"}, 7]))
    put("fuzz_code_push", "rejected-object", "*\n" + json.dumps({"app_version": "1.4.2+37", "patch_number": 3}))
    put("fuzz_code_push", "pending-applied", json.dumps({"from": "1.4.1", "to": "1.4.2",
                                                          "at": "2026-01-01T00:00:00.000Z"}))
    put("fuzz_code_push", "pending-failed", json.dumps({"from": "1.4.1", "to": "2.0.0+5"}))
    put("fuzz_code_push", "pending-wrong-types", json.dumps({"from": 1, "to": ["1.4.2"], "at": None}))
    put("fuzz_code_push", "pending-large", json.dumps({"from": "x" * 5000, "to": "1.0.0"}))


# --- hardware-check report and its cache record -----------------------------

def calibration_seeds():
    put("fuzz_calibration", "report-gpu", json.dumps({
        "ok": True, "verdict": "gpu", "summary": "GPU is used for voice.",
        "device": {"gpu_name": "Card 3000", "driver_version": "550.1"}, "tts": {"result": True}}))
    put("fuzz_calibration", "report-unsupported", json.dumps({"ok": False, "verdict": "unsupported",
                                                               "device": None, "tts": {"result": "yes"}}))
    put("fuzz_calibration", "report-wrong-types", json.dumps({"ok": 1, "verdict": 3, "device": [],
                                                               "summary": {"x": 1}}))
    put("fuzz_calibration", "report-device-types", json.dumps({"verdict": None, "device": {"gpu_name": 7}}))
    put("fuzz_calibration", "record", json.dumps({
        "app_version": "1.4.2+37", "coach_version": "0.9.1", "verdict": "cpu", "usable": True, "uses_gpu": False,
        "summary": "CPU only.", "exit_code": 0, "gpu_name": None, "driver_version": None, "voice_on_gpu": False,
        "stored_at_ms": 1767225600000}))
    put("fuzz_calibration", "record-unknown-old", json.dumps({
        "app_version": "1.4.2+37", "coach_version": "0.9.1", "verdict": "unknown", "exit_code": 1,
        "stored_at_ms": 1}))
    put("fuzz_calibration", "record-unknown-future", json.dumps({
        "app_version": "1.4.2+37", "coach_version": "0.9.1", "verdict": None, "stored_at_ms": 9e18}))
    put("fuzz_calibration", "record-wrong-types", json.dumps({
        "app_version": "1.4.2+37", "coach_version": "0.9.1", "verdict": "gpu", "exit_code": 1.5,
        "voice_on_gpu": "no", "summary": 3}))
    put("fuzz_calibration", "record-reconciled", json.dumps({
        "app_version": "a", "coach_version": "b", "verdict": "gpu", "voice_reconciled": True,
        "exit_code": 2147483648}))
    put("fuzz_calibration", "record-other-key", json.dumps({"app_version": 1, "coach_version": None,
                                                             "verdict": "cpu", "exit_code": 0}))


# --- post-game analysis documents -------------------------------------------

def pga_seeds():
    # The generator's per-role, per-status and hostile documents (the MB-sized
    # ones stay with the bench).
    import subprocess
    import tempfile
    generator = FIXTURES / "pga" / "generate_pga_documents.py"
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["python3", str(generator), "--out", out, "--seed", "34"], check=True)
        for path in sorted(pathlib.Path(out).glob("*.json")):
            if not path.name.startswith("realistic_"):
                put("fuzz_pga_document", path.stem, path.read_bytes())


# --- player statistics and match history -------------------------------------

def player_seeds():
    # The generator's complete profile, history pages and hostile documents
    # (the 3 MB profile stays with the bench).
    import subprocess
    import tempfile
    generator = FIXTURES / "player" / "generate_player_documents.py"
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["python3", str(generator), "--out", out, "--seed", "35"], check=True)
        for path in sorted(pathlib.Path(out).glob("*.json")):
            if path.name.startswith("profile_realistic_"):
                continue
            if not path.name.startswith("history_"):
                put("fuzz_player_stats", path.stem, path.read_bytes())
            if not path.name.startswith("profile_"):
                put("fuzz_match_history", path.stem, path.read_bytes())


# --- mini goals ---------------------------------------------------------------

def mini_goals_seeds():
    run = {"goals": ["last_hits_at_10", "deaths", "obs_placed"], "started_at": "2026-12-20T18:00:00Z",
           "matches": [{"match_id": 8100 + i, "hits": {"last_hits_at_10": i % 2 == 0, "deaths": None,
                                                        "obs_placed": "yes" if i == 3 else i > 5}}
                       for i in range(8)]}
    put("fuzz_mini_goals", "document", json.dumps({
        "schema_version": 1, "steam_id": 76561198000000042, "rules": {"run_length": 10, "hits_to_achieve": 5},
        "roles": {"carry": [run, run], "mid": [], "offlane": "soon", "soft_support": [1, None, run]}}))
    put("fuzz_mini_goals", "rules-edge", json.dumps({
        "schema_version": None, "rules": {"run_length": 0, "hits_to_achieve": 1e300},
        "roles": {"hard_support": [{"goals": [3, None, True], "matches": [{"hits": []}, 7, {"hits": {"3": True}}]}]}}))
    put("fuzz_mini_goals", "over-run", json.dumps({
        "schema_version": 2, "rules": {"run_length": 2, "hits_to_achieve": 18446744073709551615},
        "roles": {"carry": [{"goals": ["g"], "matches": [{"hits": {"g": True}}] * 5}]}}))
    put("fuzz_mini_goals", "rules-text", '{"schema_version":1,"roles":{},"rules":{"run_length":"10"}}')
    put("fuzz_mini_goals", "huge-exponent", '{"schema_version":1,"roles":{},"rules":{"hits_to_achieve":1e400}}')
    put("fuzz_mini_goals", "not-a-document", '{"roles":{"carry":[]},"steam_id":"1"}')
    put("fuzz_mini_goals", "deep", '{"schema_version":1,"roles":{"carry":' + "[" * 600 + "]" * 600 + "}}")
    put("fuzz_mini_goals", "truncated", '{"schema_version":1,"roles":{"carry":[{"goals":["a"],"matches":[{"hits":{"a":tr')


box_seeds()
json_seeds()
manifest_seeds()
zip_seeds()
header_seeds()
config_seeds()
webhook_seeds()
coach_file_seeds()
steam_seeds()
code_push_seeds()
calibration_seeds()
pga_seeds()
player_seeds()
mini_goals_seeds()
