-- Pallets: what a lot cost the seller and how that cost is split over its
-- items. A listing belongs to the pallet its internal_pallet_id names, so a
-- pallet may be named before it is recorded, and a record outlives its
-- listings. Codes and names are the seller's text, kept byte for byte.
CREATE TABLE pallets (
  code         bytea            PRIMARY KEY,
  name         bytea,
  supplier     bytea,
  purchased_at bigint,
  total_cost   double precision NOT NULL,
  split        text             NOT NULL,
  created_at   bigint           NOT NULL,
  updated_at   bigint           NOT NULL
);
