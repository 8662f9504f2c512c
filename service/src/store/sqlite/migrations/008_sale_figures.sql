-- A sale's figures beside its price: what the marketplace and the shipping
-- took; and what each marketplace takes by default (a percentage of the
-- price plus a fixed amount), for a sale recorded without its fees.
ALTER TABLE listings ADD COLUMN fees REAL;
ALTER TABLE listings ADD COLUMN shipping_cost REAL;
CREATE TABLE fee_rates (
  marketplace TEXT PRIMARY KEY,
  percent     REAL NOT NULL,
  fixed       REAL NOT NULL
);
