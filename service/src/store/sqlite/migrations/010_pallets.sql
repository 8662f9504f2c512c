-- Pallets: what a lot cost the seller and how that cost is split over its
-- items. A listing belongs to the pallet its internal_pallet_id names, so a
-- pallet may be named before it is recorded, and a record outlives its
-- listings.
CREATE TABLE pallets (
  code         TEXT PRIMARY KEY,
  name         TEXT,
  supplier     TEXT,
  purchased_at INTEGER,
  total_cost   REAL    NOT NULL,
  split        TEXT    NOT NULL,
  created_at   INTEGER NOT NULL,
  updated_at   INTEGER NOT NULL
);
-- The earnings kept for reading again change with a pallet, as with a listing.
CREATE TRIGGER pallets_version_insert AFTER INSERT ON pallets BEGIN
  UPDATE listings_version SET version = version + 1;
END;
CREATE TRIGGER pallets_version_update AFTER UPDATE ON pallets BEGIN
  UPDATE listings_version SET version = version + 1;
END;
CREATE TRIGGER pallets_version_delete AFTER DELETE ON pallets BEGIN
  UPDATE listings_version SET version = version + 1;
END;
