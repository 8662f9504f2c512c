#!/usr/bin/env python3
"""How soon a sale ends an item everywhere, against the local eBay simulator.

Starts the eBay simulator and parcelwise-service (loopback only, a file store
in a temporary folder, the service's default poll interval unless
--poll-seconds), connects eBay through the service's own API, and lists
--items items, each on eBay (published through the service) and cross-listed
to Mercari. Then it measures two legs:

  sale on eBay:   an order created on the simulator, at a random moment of a
                  window five poll intervals long, until the service shows the
                  item's Mercari listing ENDED with its END task queued
                  (the poll notices the order, the sale ends the item);
  sale elsewhere: the Mercari listing marked sold through the API, until the
                  simulator shows the eBay offer's listing ENDED (the outbox
                  delivers the withdraw).

and, with nothing else happening, the requests one connection sends eBay per
day (the simulator's own count over --idle-seconds, scaled to a day).
Prints JSON figures; exits 1 when a sale was missed or applied twice."""

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def start(command, log_path):
    log = open(log_path, "w")
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=log, text=True)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        line = process.stdout.readline()
        if line.startswith("listening on "):
            return process, line.split("listening on ", 1)[1].strip()
        if process.poll() is not None:
            break
    raise RuntimeError(f"{command[0]} did not start; see {log_path}")


def call(base, method, path, body=None, ok=(200, 201, 202, 204)):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            text = answer.read()
            status = answer.status
    except urllib.error.HTTPError as e:
        text, status = e.read(), e.code
    if status not in ok:
        raise RuntimeError(f"{method} {path} answered {status}: {text[:300]!r}")
    return json.loads(text) if text else None


def percentile(values, p):
    ordered = sorted(values)
    if not ordered:
        return None
    k = (len(ordered) - 1) * p / 100
    low, high = int(k), min(int(k) + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (k - low)


def wait_until(check, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--items", type=int, default=50)
    parser.add_argument("--poll-seconds", type=int, default=None, help="the service's default (30) when absent")
    parser.add_argument("--idle-seconds", type=int, default=120)
    parser.add_argument("--build", default=os.path.join(REPO, "build-test"))
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    poll = args.poll_seconds or 30

    work = tempfile.mkdtemp(prefix="pw-sync-bench-")
    simulator, sim = start([os.path.join(args.build, "tests/simulators/ebay/pw-ebay-simulator"), "--port", "0"],
                           os.path.join(work, "simulator.log"))
    command = [os.path.join(args.build, "service/parcelwise-service"), "--port", "0", "--seed", "none",
               "--db", os.path.join(work, "listings.db"), "--marketplace-endpoint", f"EBAY={sim}"]
    if args.poll_seconds:
        command += ["--poll-seconds", str(args.poll_seconds)]
    service, origin = start(command, os.path.join(work, "service.log"))
    api = origin + "/api"
    figures = {"items": args.items, "pollSeconds": poll}
    failures = []
    try:
        call(api, "PUT", "/connections/EBAY", {"environment": "sandbox", "clientId": "pw-sim-app",
                                               "clientSecret": "pw-sim-secret", "ruName": "pw-sim-runame",
                                               "postalCode": "95125"})
        code = call(sim, "POST", "/control/consent", {"clientId": "pw-sim-app"})["code"]
        call(api, "POST", "/connections/EBAY/consent", {"code": code})

        items = []
        for i in range(args.items * 2):
            ebay = call(api, "POST", "/listings", {
                "pwid": f"BENCH-{i}", "marketplace": "EBAY", "title": f"Bench item {i}", "price": 20 + i,
                "condition": "NEW", "categoryId": "88433", "photoUrls": ["https://img.example.test/bench.jpg"]})
            mercari = call(api, "POST", f"/listings/{ebay['id']}/cross-list", {"marketplaces": ["MERCARI"]})[0]
            call(api, "POST", f"/listings/{ebay['id']}/publish")
            call(api, "POST", f"/listings/{mercari['id']}/publish")
            items.append((ebay["id"], mercari["id"]))
        synced = wait_until(lambda: all(call(api, "GET", f"/listings/{e}")["syncState"] == "SYNCED"
                                        for e, _ in items), 300, 0.5)
        if not synced:
            raise RuntimeError("the listings did not all reach eBay")

        # Leg 1: orders on eBay at random moments, the Mercari copy ENDED as the mark.
        on_ebay = items[:args.items]
        window = 5 * poll
        moments = sorted(rng.uniform(0, window) for _ in on_ebay)
        placed = {}
        began = time.monotonic()

        def place_orders():
            for (ebay_id, mercari_id), at in zip(on_ebay, moments):
                time.sleep(max(0, began + at - time.monotonic()))
                call(sim, "POST", "/control/orders", {"sku": f"PW-{ebay_id}", "buyer": f"buyer{ebay_id}"})
                placed[mercari_id] = time.monotonic()

        placer = threading.Thread(target=place_orders)
        placer.start()
        ended = {}
        deadline = began + window + poll + 60
        while len(ended) < len(on_ebay) and time.monotonic() < deadline:
            for mercari_id in list(placed):
                if mercari_id in ended:
                    continue
                if call(api, "GET", f"/listings/{mercari_id}")["status"] == "ENDED":
                    ended[mercari_id] = time.monotonic()
            time.sleep(0.1)
        placer.join()
        latencies = [ended[m] - placed[m] for m in ended]
        tasks = call(api, "GET", "/tasks")["tasks"]
        end_tasks = {int(t["listingId"]) for t in tasks if t["action"] == "END"}
        missed = [m for _, m in on_ebay if m not in ended]
        if missed:
            failures.append(f"{len(missed)} eBay sales were not applied")
        if not all(int(m) in end_tasks for _, m in on_ebay if m in ended):
            failures.append("an ended Mercari listing has no END task")
        figures["saleOnEbay"] = {
            "sales": len(latencies),
            "p50Seconds": round(percentile(latencies, 50), 2),
            "p95Seconds": round(percentile(latencies, 95), 2),
            "maxSeconds": round(max(latencies), 2),
            "targetP95Seconds": poll + 10,
        }

        # Leg 2: a sale marked on Mercari, the eBay offer withdrawn on the simulator as the mark.
        elsewhere = items[args.items:]
        listing_of = {}
        for ebay_id, _ in elsewhere:
            listing_of[ebay_id] = next(o["listingId"] for o in call(sim, "GET", "/control/state")["offers"]
                                       if o["sku"] == f"PW-{ebay_id}")
        withdrawn = {}
        latencies = []
        for ebay_id, mercari_id in elsewhere:
            t0 = time.monotonic()
            call(api, "POST", f"/listings/{mercari_id}/sold", {"soldPrice": 25, "soldTo": "hand"})

            def offer_ended():
                for o in call(sim, "GET", "/control/state")["offers"]:
                    if o["sku"] == f"PW-{ebay_id}" and o.get("listingStatus") == "ENDED":
                        return True
                return False

            if wait_until(offer_ended, 60, 0.02):
                latencies.append(time.monotonic() - t0)
                withdrawn[ebay_id] = True
        if len(withdrawn) != len(elsewhere):
            failures.append(f"{len(elsewhere) - len(withdrawn)} eBay offers were not withdrawn")
        figures["saleElsewhere"] = {
            "sales": len(latencies),
            "p50Seconds": round(percentile(latencies, 50), 3),
            "p95Seconds": round(percentile(latencies, 95), 3),
            "maxSeconds": round(max(latencies), 3) if latencies else None,
        }

        # Each order applied once: one SOLD entry per eBay listing sold.
        for ebay_id, _ in on_ebay:
            history = call(api, "GET", f"/listings/{ebay_id}/history")
            if sum(1 for e in history if e["event"] == "SOLD") != 1:
                failures.append(f"listing {ebay_id} sold {sum(1 for e in history if e['event'] == 'SOLD')} times")
        if call(api, "GET", "/alerts")["alerts"]:
            failures.append("an alert was raised")

        # Requests per day of one idle connection.
        before = call(sim, "GET", "/control/state")["operations"]
        time.sleep(args.idle_seconds)
        after = call(sim, "GET", "/control/state")["operations"]
        idle = {name: after[name]["requests"] - before.get(name, {"requests": 0})["requests"]
                for name in after if after[name]["requests"] != before.get(name, {"requests": 0})["requests"]}
        per_day = {name: round(count * 86400 / args.idle_seconds) for name, count in idle.items()}
        figures["idleRequestsPerDay"] = {"byOperation": per_day, "total": sum(per_day.values()),
                                         "measuredOverSeconds": args.idle_seconds}
    finally:
        service.terminate()
        simulator.terminate()
        service.wait(timeout=30)
        simulator.wait(timeout=30)

    figures["failures"] = failures
    print(json.dumps(figures, indent=2))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
