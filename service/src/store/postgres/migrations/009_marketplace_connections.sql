-- Listings on their marketplaces: the category and item specifics a
-- marketplace asks for, the listing's id there, and how its last remote step
-- went.
ALTER TABLE listings ADD COLUMN category_id bytea;
ALTER TABLE listings ADD COLUMN item_specifics bytea;
ALTER TABLE listings ADD COLUMN external_id bytea;
ALTER TABLE listings ADD COLUMN sync_state text NOT NULL DEFAULT 'LOCAL';
ALTER TABLE listings ADD COLUMN sync_error bytea;

-- One row a connected marketplace. The secrets (client secret, tokens) are
-- one sealed box; nothing else here is secret.
CREATE TABLE connections (
  marketplace    text    PRIMARY KEY,
  status         text       NOT NULL,
  environment    text       NOT NULL,
  client_id      text       NOT NULL,
  ru_name        text       NOT NULL,
  shop           text       NOT NULL,
  account_name   text       NOT NULL,
  sealed_secrets text       NOT NULL,
  account_setup  text       NOT NULL,
  consent_state  text,
  last_sync_at   bigint,
  last_error_at  bigint,
  last_error     text,
  -- Orders changed from here on are read by the next poll.
  poll_cursor    bigint  NOT NULL,
  -- Set by "Sync": the next poll runs at once, on whichever instance polls.
  poll_requested bigint  NOT NULL
);

-- The outbox: remote steps queued in the transaction of the local change
-- and delivered by a worker. external_id is the listing's id on the
-- marketplace when the step was queued (an END outlives a deleted listing).
CREATE TABLE remote_operations (
  id              bigserial PRIMARY KEY,
  listing         bigint  NOT NULL,
  marketplace     text       NOT NULL,
  action          text       NOT NULL,
  state           text       NOT NULL,
  attempts        bigint  NOT NULL,
  next_attempt_at bigint  NOT NULL,
  claimed_until   bigint,
  last_error      text,
  idempotency_key text       NOT NULL UNIQUE,
  external_id     text,
  created_at      bigint  NOT NULL,
  done_at         bigint
);
CREATE INDEX remote_operations_due ON remote_operations (state, next_attempt_at);
CREATE INDEX remote_operations_listing ON remote_operations (listing, id);

-- What the user must do by hand where the service cannot.
CREATE TABLE tasks (
  id          bigserial PRIMARY KEY,
  listing     bigint  NOT NULL,
  marketplace text       NOT NULL,
  action      text       NOT NULL,
  reason      text       NOT NULL,
  created_at  bigint  NOT NULL,
  done_at     bigint
);

CREATE TABLE alerts (
  id           bigserial PRIMARY KEY,
  kind         text       NOT NULL,
  pwid         text       NOT NULL,
  listing_ids  text       NOT NULL,
  at           bigint  NOT NULL,
  detail       text       NOT NULL,
  dismissed_at bigint
);

-- Every order a poll applied, so that the same order seen again (polls
-- overlap) changes nothing.
CREATE TABLE marketplace_orders (
  marketplace text       NOT NULL,
  order_id    text       NOT NULL,
  listing     bigint,
  seen_at     bigint  NOT NULL,
  PRIMARY KEY (marketplace, order_id)
);
