-- Listings on their marketplaces: the category and item specifics a
-- marketplace asks for, the listing's id there, and how its last remote step
-- went.
ALTER TABLE listings ADD COLUMN category_id TEXT;
ALTER TABLE listings ADD COLUMN item_specifics TEXT;
ALTER TABLE listings ADD COLUMN external_id TEXT;
ALTER TABLE listings ADD COLUMN sync_state TEXT NOT NULL DEFAULT 'LOCAL';
ALTER TABLE listings ADD COLUMN sync_error TEXT;

-- One row a connected marketplace. The secrets (client secret, tokens) are
-- one sealed box; nothing else here is secret.
CREATE TABLE connections (
  marketplace    TEXT PRIMARY KEY,
  status         TEXT    NOT NULL,
  environment    TEXT    NOT NULL,
  client_id      TEXT    NOT NULL,
  ru_name        TEXT    NOT NULL,
  shop           TEXT    NOT NULL,
  account_name   TEXT    NOT NULL,
  sealed_secrets BLOB    NOT NULL,
  account_setup  TEXT    NOT NULL,
  consent_state  TEXT,
  last_sync_at   INTEGER,
  last_error_at  INTEGER,
  last_error     TEXT,
  -- Orders changed from here on are read by the next poll.
  poll_cursor    INTEGER NOT NULL,
  -- Set by "Sync": the next poll runs at once, on whichever instance polls.
  poll_requested INTEGER NOT NULL
);

-- The outbox: remote steps queued in the transaction of the local change
-- and delivered by a worker. external_id is the listing's id on the
-- marketplace when the step was queued (an END outlives a deleted listing).
CREATE TABLE remote_operations (
  id              INTEGER PRIMARY KEY,
  listing         INTEGER NOT NULL,
  marketplace     TEXT    NOT NULL,
  action          TEXT    NOT NULL,
  state           TEXT    NOT NULL,
  attempts        INTEGER NOT NULL,
  next_attempt_at INTEGER NOT NULL,
  claimed_until   INTEGER,
  last_error      TEXT,
  idempotency_key TEXT    NOT NULL UNIQUE,
  external_id     TEXT,
  created_at      INTEGER NOT NULL,
  done_at         INTEGER
);
CREATE INDEX remote_operations_due ON remote_operations (state, next_attempt_at);
CREATE INDEX remote_operations_listing ON remote_operations (listing, id);

-- What the user must do by hand where the service cannot.
CREATE TABLE tasks (
  id          INTEGER PRIMARY KEY,
  listing     INTEGER NOT NULL,
  marketplace TEXT    NOT NULL,
  action      TEXT    NOT NULL,
  reason      TEXT    NOT NULL,
  created_at  INTEGER NOT NULL,
  done_at     INTEGER
);

CREATE TABLE alerts (
  id           INTEGER PRIMARY KEY,
  kind         TEXT    NOT NULL,
  pwid         TEXT    NOT NULL,
  listing_ids  TEXT    NOT NULL,
  at           INTEGER NOT NULL,
  detail       TEXT    NOT NULL,
  dismissed_at INTEGER
);

-- Every order a poll applied, so that the same order seen again (polls
-- overlap) changes nothing.
CREATE TABLE marketplace_orders (
  marketplace TEXT    NOT NULL,
  order_id    TEXT    NOT NULL,
  listing     INTEGER,
  seen_at     INTEGER NOT NULL,
  PRIMARY KEY (marketplace, order_id)
);
