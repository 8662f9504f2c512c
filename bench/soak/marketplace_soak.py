#!/usr/bin/env python3
"""Marketplace sync under faults: for a given time a seller lists and publishes
items on eBay through the service while buyers order them on the local eBay
simulator, and the service is killed with SIGKILL at random moments and
started again on the same file store. At the end, with the service running
again, the outbox must drain and every order must have sold its listing
exactly once: no sale lost, none applied twice, no second offer for any
listing, no step failed. Loopback only: the simulator is the marketplace."""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from soak import REPO, Service, Tally, integrity, killer, request  # noqa: E402


def simulator_call(base, method, path, body=None):
    import urllib.request
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(base + path, data=data, method=method, headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=30) as answer:
        text = answer.read()
    return json.loads(text) if text else None


def api(service, method, path, body=None):
    """(status, answer), or None when the service gave no answer."""
    try:
        return request(service, method, path, body)
    except Exception:  # noqa: BLE001 - a killed service cuts requests in any way
        service.up.wait(timeout=30)
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(REPO, "build-test"))
    parser.add_argument("--duration", type=float, default=600, help="seconds of traffic (default 600)")
    parser.add_argument("--poll-seconds", type=int, default=3)
    parser.add_argument("--kill-every", type=float, nargs=2, default=[5, 30], metavar=("MIN", "MAX"))
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)

    workdir = tempfile.mkdtemp(prefix="parcelwise-marketplace-soak-")
    sim_log = open(os.path.join(workdir, "simulator.log"), "w")
    simulator = subprocess.Popen([os.path.join(args.build, "tests/simulators/ebay/pw-ebay-simulator"), "--port", "0"],
                                 stdout=subprocess.PIPE, stderr=sim_log, text=True)
    sim = simulator.stdout.readline().split("listening on ", 1)[1].strip()
    db = os.path.join(workdir, "listings.db")
    service = Service(os.path.join(args.build, "service/parcelwise-service"), db, workdir,
                      ["--marketplace-endpoint", f"EBAY={sim}", "--poll-seconds", str(args.poll_seconds),
                       "--secrets-key-file", os.path.join(workdir, "secrets.key")])
    service.start()
    tally = Tally()
    failures = []

    status, _ = request(service, "PUT", "/api/connections/EBAY", {
        "environment": "sandbox", "clientId": "pw-sim-app", "clientSecret": "pw-sim-secret",
        "ruName": "pw-sim-runame", "postalCode": "95125"})
    code = simulator_call(sim, "POST", "/control/consent", {"clientId": "pw-sim-app"})["code"]
    status, _ = request(service, "POST", "/api/connections/EBAY/consent", {"code": code})
    if status != 200:
        raise SystemExit("eBay could not be connected")

    stop = threading.Event()
    published = {}  # listing id -> pwid, for publishes acknowledged or in doubt
    ordered = {}    # listing id -> (order id, buyer)
    lock = threading.Lock()

    def seller():
        n = 0
        while not stop.wait(rng.uniform(0.2, 0.6)):
            n += 1
            answer = api(service, "POST", "/api/listings", {
                "pwid": f"MSOAK-{n}", "marketplace": "EBAY", "title": f"Soak item {n}", "price": 10 + n % 90,
                "condition": "NEW", "categoryId": "88433", "photoUrls": ["https://img.example.test/soak.jpg"]})
            tally.add("requests")
            if not answer or answer[0] != 201:
                tally.add("creates without answer" if not answer else "creates refused")
                continue
            listing = answer[1]
            answer = api(service, "POST", f"/api/listings/{listing['id']}/publish")
            tally.add("requests")
            if answer and answer[0] != 200:
                failures.append(f"publish refused: {answer}")
                continue
            with lock:
                published[int(listing["id"])] = listing["pwid"]
            tally.add("publishes" if answer else "publishes in doubt")

    def buyers():
        while not stop.wait(rng.uniform(0.5, 1.5)):
            try:
                offers = simulator_call(sim, "GET", "/control/state")["offers"]
            except OSError:
                continue
            live = [o for o in offers if o["status"] == "PUBLISHED" and o.get("listingStatus") == "ACTIVE"]
            with lock:
                live = [o for o in live if int(o["sku"][3:]) not in ordered]
            if not live:
                continue
            offer = rng.choice(live)
            buyer = f"buyer{rng.randrange(10**6)}"
            created = simulator_call(sim, "POST", "/control/orders", {"sku": offer["sku"], "buyer": buyer})
            with lock:
                ordered[int(offer["sku"][3:])] = (created["orderId"], buyer)
            tally.add("orders")

    threads = [threading.Thread(target=seller, daemon=True), threading.Thread(target=buyers, daemon=True)]
    started = time.monotonic()
    for t in threads:
        t.start()
    kills = threading.Thread(target=killer, args=(service, stop, rng, *args.kill_every, tally, failures), daemon=True)
    kills.start()
    stop.wait(args.duration)
    stop.set()
    kills.join()
    for t in threads:
        t.join(timeout=60)
    elapsed = time.monotonic() - started

    service.kill()
    tally.add("kills")
    service.start()

    # The outbox drains and every order is applied, within a few polls.
    def settled():
        status, answer = request(service, "GET", "/api/operations?state=PENDING,FAILED")
        if answer["operations"]:
            return False
        for listing_id in ordered:
            status, listing = request(service, "GET", f"/api/listings/{listing_id}")
            if listing["status"] != "SOLD":
                return False
        return True

    deadline = time.monotonic() + 180
    while time.monotonic() < deadline and not settled():
        time.sleep(1)
    _, left = request(service, "GET", "/api/operations?state=PENDING,FAILED")
    if left["operations"]:
        failures.append(f"{len(left['operations'])} steps were not delivered: {left['operations'][:3]}")

    state = simulator_call(sim, "GET", "/control/state")
    offers_by_sku = {}
    for offer in state["offers"]:
        offers_by_sku.setdefault(offer["sku"], []).append(offer)
    if any(len(v) > 1 for v in offers_by_sku.values()):
        failures.append("a listing has more than one offer on eBay")
    created_offers = state["operations"].get("createOffer", {}).get("applied", 0)
    if created_offers != len(offers_by_sku):
        failures.append(f"{created_offers} offers were created for {len(offers_by_sku)} listings")
    for listing_id in published:
        if f"PW-{listing_id}" not in offers_by_sku:
            failures.append(f"listing {listing_id} was published here but never reached eBay")
    for listing_id, (order_id, buyer) in ordered.items():
        _, listing = request(service, "GET", f"/api/listings/{listing_id}")
        _, history = request(service, "GET", f"/api/listings/{listing_id}/history")
        sold = sum(1 for e in history if e["event"] == "SOLD")
        if listing["status"] != "SOLD" or sold != 1 or listing.get("soldTo") != buyer:
            failures.append(f"order {order_id} of listing {listing_id}: {listing['status']}, sold {sold} times")
    _, alerts = request(service, "GET", "/api/alerts")
    if alerts["alerts"]:
        failures.append(f"alerts raised: {alerts['alerts'][:2]}")
    service.stop()
    simulator.terminate()
    simulator.wait(timeout=30)
    check = integrity(db)
    if check != "ok":
        failures.append(f"integrity check: {check}")

    result = {
        "seed": seed,
        "duration s": round(elapsed, 1),
        "kills": tally.counts["kills"],
        "listings published": len(published),
        "publishes in doubt": tally.counts["publishes in doubt"],
        "orders": len(ordered),
        "offers on eBay": len(offers_by_sku),
        "eBay requests": {k: v["requests"] for k, v in sorted(state["operations"].items())},
        "integrity check": check,
        "faults": failures,
    }
    print(json.dumps(result, indent=2))
    if args.keep:
        print(f"store and logs kept in {workdir}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
