-- What happened to each listing, oldest first. History starts with this
-- migration: listings that already exist get no entries, since their past
-- (edits, price changes, relists) was never recorded and a partial story
-- made up from their time stamps would read as the whole one.
CREATE TABLE listing_events (
  id      INTEGER PRIMARY KEY,
  listing INTEGER NOT NULL REFERENCES listings (id) ON DELETE CASCADE,
  at      INTEGER NOT NULL,
  event   TEXT    NOT NULL,
  detail  TEXT
);
CREATE INDEX listing_events_by_listing ON listing_events (listing, at, id);

-- The user's preferences: one row, absent until the first save (a store
-- without it answers the built-in defaults).
CREATE TABLE settings (
  id                   INTEGER PRIMARY KEY CHECK (id = 1),
  new_sale             INTEGER NOT NULL CHECK (new_sale IN (0, 1)),
  price_change         INTEGER NOT NULL CHECK (price_change IN (0, 1)),
  low_stock            INTEGER NOT NULL CHECK (low_stock IN (0, 1)),
  daily_report         INTEGER NOT NULL CHECK (daily_report IN (0, 1)),
  weekly_report        INTEGER NOT NULL CHECK (weekly_report IN (0, 1)),
  auto_relist          INTEGER NOT NULL CHECK (auto_relist IN (0, 1)),
  auto_price_reduction INTEGER NOT NULL CHECK (auto_price_reduction IN (0, 1)),
  cross_post           INTEGER NOT NULL CHECK (cross_post IN (0, 1)),
  inventory_sync       INTEGER NOT NULL CHECK (inventory_sync IN (0, 1))
);

-- What the seller wrote about the item.
ALTER TABLE listings ADD COLUMN description TEXT;
