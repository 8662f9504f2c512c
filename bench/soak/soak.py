#!/usr/bin/env python3
"""The listing service under faults: several clients read and write for a
given time while the service is killed with SIGKILL at random moments and
started again on the same file store. Every write the service acknowledged
(a 2xx answer) is recorded; at the end the store must hold all of them, the
statistics must equal a recount of the listings, and SQLite's integrity
check must say "ok". Loopback only; bounded by --duration and --rate."""

import argparse
import http.client
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
from collections import Counter, defaultdict

MARKETPLACES = ["EBAY", "AMAZON", "WHATNOT", "MERCARI", "FACEBOOK", "SHOPIFY", "OTHER"]
CONDITIONS = ["NEW", "OPEN_BOX", "LIKE_NEW", "VERY_GOOD", "GOOD", "ACCEPTABLE", "FOR_PARTS"]
STATUSES = ["DRAFT", "ACTIVE", "SOLD", "ENDED", "RELISTED"]
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Service:
    """One service process at a time on one store; a restart picks a new free port."""

    def __init__(self, binary, db, workdir, extra_args=()):
        self.binary, self.db, self.workdir = binary, db, workdir
        self.extra_args = list(extra_args)
        self.process = None
        self.origin = None
        self.starts = 0
        self.up = threading.Event()
        self.lock = threading.Lock()

    def start(self, deadline_s=60):
        self.starts += 1
        log_path = os.path.join(self.workdir, f"service-{self.starts}.log")
        log = open(log_path, "w")
        self.process = subprocess.Popen(
            [self.binary, "--host", "127.0.0.1", "--port", "0", "--db", self.db, "--seed", "none", *self.extra_args],
            stdout=log, stderr=subprocess.STDOUT)
        log.close()
        deadline = time.monotonic() + deadline_s
        while time.monotonic() < deadline:
            with open(log_path) as lines:
                for line in lines:
                    if line.startswith("listening on http://"):
                        with self.lock:
                            self.origin = line.split("http://", 1)[1].strip()
                        self.up.set()
                        return
            if self.process.poll() is not None:
                raise RuntimeError(f"the service exited with {self.process.returncode}; see {log_path}")
            time.sleep(0.02)
        raise RuntimeError(f"the service did not listen within {deadline_s} s; see {log_path}")

    def kill(self):
        self.up.clear()
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()

    def stop(self):
        self.up.clear()
        self.process.terminate()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def address(self):
        with self.lock:
            host, port = self.origin.rsplit(":", 1)
            return host, int(port)


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.counts = Counter()

    def add(self, key, n=1):
        with self.lock:
            self.counts[key] += n


def request(service, method, path, body=None, timeout=15):
    """(status, parsed answer); raises OSError or http.client errors when no answer came."""
    host, port = service.address()
    connection = http.client.HTTPConnection(host, port, timeout=timeout)
    try:
        payload = None if body is None else json.dumps(body)
        connection.request(method, path, body=payload, headers={"Content-Type": "application/json"})
        response = connection.getresponse()
        text = response.read()
        return response.status, (json.loads(text) if text else None)
    finally:
        connection.close()


class Listing:
    """What one client knows of a listing it owns: the state its acknowledged
    writes left, how many of each event they wrote, and the write in doubt (sent,
    no answer) after which the client leaves the listing alone."""

    def __init__(self, pwid, listing_id, status, price):
        self.pwid, self.id, self.status, self.price = pwid, listing_id, status, price
        self.sold_price = None
        self.deleted = False
        self.acked = Counter()
        self.doubt = None  # (kind, state that write would leave)

    def state(self):
        return (self.deleted, self.status, self.price, self.sold_price)


class Client(threading.Thread):
    def __init__(self, number, service, tally, stop, rate, max_listings, seed):
        super().__init__(daemon=True)
        self.number, self.service, self.tally, self.stop = number, service, tally, stop
        self.interval = 1.0 / rate
        self.max_listings = max_listings
        self.random = random.Random(seed)
        self.listings = []  # every listing this client created and was told about
        self.doubtful_creates = []  # pwids of creates sent without an answer
        self.unexpected = []
        self.sequence = 0

    def mine(self, *statuses):
        return [l for l in self.listings if not l.deleted and l.doubt is None and l.status in statuses]

    def send(self, method, path, body=None):
        """None when no answer came; the caller decides what that means."""
        self.tally.add("requests")
        try:
            status, answer = request(self.service, method, path, body)
        except (OSError, http.client.HTTPException, ValueError):
            self.tally.add("no answer")
            # The service is down or going down: wait for the restart instead of spinning.
            self.service.up.wait(timeout=30)
            return None
        self.tally.add(f"status {status // 100}xx")
        return status, answer

    def write(self, kind, listing, method, path, body, after):
        """A write to one of this client's listings; `after` applies its effect."""
        answer = self.send(method, path, body)
        if answer is None:
            shadow = Listing(listing.pwid, listing.id, listing.status, listing.price)
            shadow.sold_price, shadow.deleted = listing.sold_price, listing.deleted
            after(shadow, None)
            listing.doubt = (kind, shadow.state())
            self.tally.add("writes in doubt")
            return
        status, record = answer
        if 200 <= status < 300:
            after(listing, record)
            listing.acked[kind] += 1
            self.tally.add("acknowledged writes")
            self.tally.add(f"acknowledged {kind}")
        else:
            # Every write here is one the listing's state allows: a refusal is a fault.
            self.unexpected.append(f"{method} {path} -> {status} {record}")

    def create(self):
        self.sequence += 1
        pwid = f"SOAK-{self.number}-{self.sequence}"
        body = {
            "title": f"Soak item {self.number}-{self.sequence}",
            "pwid": pwid,
            "marketplace": self.random.choice(MARKETPLACES),
            "condition": self.random.choice(CONDITIONS),
            "format": "FIXED_PRICE",
            "price": round(self.random.uniform(1, 500), 2),
        }
        answer = self.send("POST", "/api/listings", body)
        if answer is None:
            self.doubtful_creates.append(pwid)
            self.tally.add("writes in doubt")
            return
        status, record = answer
        if status == 201 or status == 200:
            listing = Listing(pwid, record["id"], record["status"], record["price"])
            listing.acked["CREATED"] += 1
            self.listings.append(listing)
            self.tally.add("acknowledged writes")
            self.tally.add("acknowledged CREATED")
        else:
            self.unexpected.append(f"POST /api/listings -> {status} {record}")

    def read(self):
        choice = self.random.random()
        if choice < 0.3:
            self.send("GET", "/api/stats")
        elif choice < 0.5:
            status = self.random.choice(STATUSES)
            self.send("GET", f"/api/listings?status={status}&limit=50")
        elif choice < 0.6:
            self.send("GET", "/api/stats/marketplaces")
        else:
            live = [l for l in self.listings if not l.deleted and l.doubt is None]
            if not live:
                return self.send("GET", "/api/listings?limit=20")
            listing = self.random.choice(live)
            path = f"/api/listings/{listing.id}" + ("/history" if choice < 0.8 else "")
            self.send("GET", path)

    def step(self):
        roll = self.random.random()
        if roll < 0.40:
            return self.read()
        live = [l for l in self.listings if not l.deleted and l.doubt is None]
        if roll < 0.58 and len(live) < self.max_listings:
            return self.create()

        def publish(l, r):
            l.status = "ACTIVE"

        def reprice(price):
            def apply(l, r):
                l.price = price
            return apply

        def sell(price):
            def apply(l, r):
                l.status, l.sold_price = "SOLD", price
            return apply

        def end(l, r):
            l.status = "ENDED"

        def relist(l, r):
            l.status = "RELISTED"

        def delete(l, r):
            l.deleted = True

        r = self.random.random()
        if r < 0.22 and (drafts := self.mine("DRAFT")):
            l = self.random.choice(drafts)
            self.write("PUBLISHED", l, "POST", f"/api/listings/{l.id}/publish", None, publish)
        elif r < 0.47 and (priced := self.mine("DRAFT", "ACTIVE", "RELISTED")):
            l = self.random.choice(priced)
            price = round(self.random.uniform(1, 500), 2)
            self.write("PRICE_CHANGED", l, "PATCH", f"/api/listings/{l.id}/price", {"price": price}, reprice(price))
        elif r < 0.72 and (selling := self.mine("ACTIVE", "RELISTED")):
            l = self.random.choice(selling)
            price = round(self.random.uniform(1, 500), 2)
            self.write("SOLD", l, "POST", f"/api/listings/{l.id}/sold", {"soldPrice": price}, sell(price))
        elif r < 0.82 and (live_ones := self.mine("ACTIVE", "RELISTED")):
            l = self.random.choice(live_ones)
            self.write("ENDED", l, "POST", f"/api/listings/{l.id}/end", None, end)
        elif r < 0.90 and (ended := self.mine("ENDED")):
            l = self.random.choice(ended)
            self.write("RELISTED", l, "POST", f"/api/listings/{l.id}/relist", None, relist)
        elif deletable := self.mine("DRAFT", "ENDED"):
            l = self.random.choice(deletable)
            self.write("DELETED", l, "DELETE", f"/api/listings/{l.id}", None, delete)
        else:
            self.read()

    def run(self):
        next_at = time.monotonic()
        while not self.stop.is_set():
            try:
                self.step()
            except Exception as error:  # a fault of the script itself must not pass unnoticed
                self.unexpected.append(f"client {self.number}: {error!r}")
            next_at += self.interval
            pause = next_at - time.monotonic()
            if pause > 0:
                self.stop.wait(pause)
            else:
                next_at = time.monotonic()


def killer(service, stop, rng, low, high, tally, failures):
    while not stop.wait(rng.uniform(low, high)):
        service.kill()
        tally.add("kills")
        try:
            service.start()
        except RuntimeError as error:
            failures.append(f"restart after kill: {error}")
            stop.set()
            return


def recount(listings):
    by_status, by_marketplace, by_condition = Counter(), Counter(), Counter()
    price_micros, revenue_micros = 0, 0
    for l in listings:
        by_status[l["status"]] += 1
        by_marketplace[l["marketplace"]] += 1
        by_condition[l["condition"]] += 1
        price_micros += round(l["price"] * 1e6)
        if l.get("soldPrice") is not None and l["status"] == "SOLD":
            revenue_micros += round(l["soldPrice"] * 1e6)
    total = len(listings)
    return {
        "totalListings": total,
        "totalActive": by_status["ACTIVE"],
        "totalSold": by_status["SOLD"],
        "totalRevenue": round(revenue_micros / 1e6, 2),
        "averagePrice": round(price_micros / 1e6 / total, 2) if total else 0,
        "byStatus": {k: by_status[k] for k in STATUSES},
        "byMarketplace": {k: by_marketplace[k] for k in MARKETPLACES},
        "byCondition": {k: by_condition[k] for k in CONDITIONS},
    }


def verify(service, clients):
    """Checks the store against what the clients were told; returns (figures, faults)."""
    faults = []
    status, stored = request(service, "GET", "/api/listings", timeout=120)
    if status != 200:
        return {}, [f"GET /api/listings -> {status}"]
    by_id = {l["id"]: l for l in stored}

    acknowledged = found = doubt_resolved = 0
    for client in clients:
        faults.extend(client.unexpected)
        for mine in client.listings:
            writes = sum(mine.acked.values())
            acknowledged += writes
            record = by_id.get(mine.id)
            allowed = [mine.state()] + ([mine.doubt[1]] if mine.doubt else [])
            if record is None:
                if not any(state[0] for state in allowed):
                    faults.append(f"listing {mine.id} ({mine.pwid}) is gone")
                    continue
                if not mine.deleted:
                    doubt_resolved += 1
                found += writes  # an acknowledged delete takes the listing's history with it
                continue
            held = (False, record["status"], record["price"], record.get("soldPrice"))
            if held not in allowed:
                faults.append(f"listing {mine.id} holds {held}, expected one of {allowed}")
                continue
            if held != mine.state():
                doubt_resolved += 1
            status, events = request(service, "GET", f"/api/listings/{mine.id}/history")
            if status != 200:
                faults.append(f"history of {mine.id} -> {status}")
                continue
            kinds = Counter(event["event"] for event in events)
            short = {kind: n - kinds[kind] for kind, n in mine.acked.items() if kinds[kind] < n}
            if short:
                faults.append(f"listing {mine.id} lacks acknowledged events {short}")
            found += writes - sum(short.values())
        for pwid in client.doubtful_creates:
            status, matches = request(service, "GET", f"/api/listings?pwid={pwid}")
            if len(matches) > 1:
                faults.append(f"a create in doubt ({pwid}) was stored {len(matches)} times")
            doubt_resolved += len(matches)

    status, stats = request(service, "GET", "/api/stats")
    expected = recount(stored)
    differs = {k: (stats.get(k), v) for k, v in expected.items() if stats.get(k) != v}
    if differs:
        faults.append(f"statistics differ from a recount (stats, recount): {differs}")
    figures = {
        "listings held": len(stored),
        "acknowledged writes": acknowledged,
        "acknowledged writes found": found,
        "writes in doubt stored": doubt_resolved,
        "statistics equal recount": not differs,
    }
    return figures, faults


def integrity(db):
    connection = sqlite3.connect(db)
    try:
        rows = connection.execute("PRAGMA integrity_check").fetchall()
        keys = connection.execute("PRAGMA foreign_key_check").fetchall()
    finally:
        connection.close()
    answer = "; ".join(row[0] for row in rows)
    return answer + ("" if not keys else f"; {len(keys)} foreign key faults")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(REPO, "build-test/service/parcelwise-service"))
    parser.add_argument("--duration", type=float, default=600, help="seconds of traffic (default 600)")
    parser.add_argument("--clients", type=int, default=4, help="client threads (default 4)")
    parser.add_argument("--rate", type=float, default=40, help="requests per second per client (default 40)")
    parser.add_argument("--max-listings", type=int, default=1500, help="live listings per client (default 1500)")
    parser.add_argument("--kill-every", type=float, nargs=2, default=[5, 30], metavar=("MIN", "MAX"),
                        help="seconds between kills, drawn uniformly (default 5 30)")
    parser.add_argument("--seed", type=int, default=None, help="random seed (default: from the clock, printed)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder with the store and logs")
    parser.add_argument("--out", help="also write the figures to this JSON file")
    args = parser.parse_args()

    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)
    workdir = tempfile.mkdtemp(prefix="parcelwise-soak-")
    db = os.path.join(workdir, "listings.db")
    service = Service(args.binary, db, workdir)
    service.start()

    tally = Tally()
    stop = threading.Event()
    clients = [Client(n, service, tally, stop, args.rate, args.max_listings, rng.random()) for n in range(args.clients)]
    failures = []
    started = time.monotonic()
    for client in clients:
        client.start()
    kills = threading.Thread(target=killer, args=(service, stop, rng, *args.kill_every, tally, failures), daemon=True)
    kills.start()
    stop.wait(args.duration)
    stop.set()
    kills.join()
    for client in clients:
        client.join(timeout=60)
    elapsed = time.monotonic() - started

    # One last crash before the check, so that it reads a store recovered from one.
    service.kill()
    tally.add("kills")
    service.start()
    figures, faults = verify(service, clients)
    service.stop()
    check = integrity(db)
    faults = failures + faults
    if check != "ok":
        faults.append(f"integrity check: {check}")

    result = {
        "seed": seed,
        "duration s": round(elapsed, 1),
        "clients": args.clients,
        "requests": tally.counts["requests"],
        "answers 2xx": tally.counts["status 2xx"],
        "answers 4xx": tally.counts["status 4xx"],
        "answers 5xx": tally.counts["status 5xx"],
        "requests without answer": tally.counts["no answer"],
        "kills": tally.counts["kills"],
        "acknowledged by kind": {k.split(" ", 1)[1]: v for k, v in sorted(tally.counts.items()) if k.startswith("acknowledged ") and k != "acknowledged writes"},
        "writes in doubt": tally.counts["writes in doubt"],
        **figures,
        "integrity check": check,
        "store size MB": round(os.path.getsize(db) / 1e6, 1),
        "faults": faults,
    }
    print(json.dumps(result, indent=2))
    if args.out:
        with open(args.out, "w") as out:
            json.dump(result, out, indent=2)
    if args.keep:
        print(f"store and logs kept in {workdir}", file=sys.stderr)
    else:
        for name in os.listdir(workdir):
            os.remove(os.path.join(workdir, name))
        os.rmdir(workdir)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
