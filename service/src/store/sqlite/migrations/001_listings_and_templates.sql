-- Listings, their price history, the per-day counter behind listing
-- references, and templates. Times are milliseconds since the Unix epoch,
-- UTC; enumeration values are stored as their wire codes.
CREATE TABLE listings (
  id                 INTEGER PRIMARY KEY AUTOINCREMENT,
  listing_id         TEXT    NOT NULL UNIQUE,
  pwid               TEXT    NOT NULL,
  internal_pallet_id TEXT,
  marketplace        TEXT    NOT NULL,
  title              TEXT    NOT NULL,
  price              REAL    NOT NULL,
  original_price     REAL,
  condition          TEXT    NOT NULL,
  status             TEXT    NOT NULL,
  format             TEXT    NOT NULL,
  views              INTEGER NOT NULL DEFAULT 0,
  watchers           INTEGER,
  sold_price         REAL,
  sold_to            TEXT,
  sold_at            INTEGER,
  published_at       INTEGER,  -- the latest publish or relist
  first_published_at INTEGER,  -- the first publish: the start of "days to sell"
  photo_urls         TEXT,     -- a JSON list of addresses
  external_url       TEXT,
  created_at         INTEGER NOT NULL,
  updated_at         INTEGER NOT NULL
);

-- The list filters, each in the list's order (newest first).
CREATE INDEX listings_newest ON listings (created_at DESC, id DESC);
CREATE INDEX listings_by_status ON listings (status, created_at DESC, id DESC);
CREATE INDEX listings_by_marketplace ON listings (marketplace, created_at DESC, id DESC);
CREATE INDEX listings_by_marketplace_status ON listings (marketplace, status, created_at DESC, id DESC);
CREATE INDEX listings_by_pwid ON listings (pwid);

-- The statistics: counts by status, marketplace and condition, read from the
-- index alone; sales by day and marketplace, likewise.
CREATE INDEX listings_breakdown ON listings (status, marketplace, condition, price);
CREATE INDEX listings_published ON listings (published_at) WHERE published_at IS NOT NULL;
CREATE INDEX listings_sales ON listings (sold_at, marketplace, sold_price, first_published_at)
  WHERE sold_at IS NOT NULL;

CREATE TABLE price_changes (
  id         INTEGER PRIMARY KEY,
  listing    INTEGER NOT NULL REFERENCES listings (id) ON DELETE CASCADE,
  old_price  REAL    NOT NULL,
  new_price  REAL    NOT NULL,
  reason     TEXT,
  changed_at INTEGER NOT NULL
);
CREATE INDEX price_changes_by_listing ON price_changes (listing);

-- Listing references are "LS-" + day + "-" + the day's sequence; numbers are
-- never handed out twice, even after a deletion.
CREATE TABLE listing_reference_days (
  day           TEXT    PRIMARY KEY,
  last_sequence INTEGER NOT NULL
) WITHOUT ROWID;

CREATE TABLE templates (
  id                     INTEGER PRIMARY KEY AUTOINCREMENT,
  name                   TEXT    NOT NULL,
  marketplace            TEXT    NOT NULL,
  title_template         TEXT    NOT NULL,
  description_template   TEXT    NOT NULL,
  default_shipping_price REAL,
  default_handling_time  INTEGER,
  default_format         TEXT,
  default_condition      TEXT,
  best_offer_enabled     INTEGER,
  is_active              INTEGER NOT NULL,
  category_name          TEXT,
  created_at             INTEGER NOT NULL,
  updated_at             INTEGER NOT NULL
);
CREATE INDEX templates_by_marketplace ON templates (marketplace, id);
