-- What an item cost the seller, where known.
ALTER TABLE listings ADD COLUMN cost_of_goods double precision;
