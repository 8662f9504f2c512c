-- A sale's figures beside its price: what the marketplace and the shipping
-- took; and what each marketplace takes by default (a percentage of the
-- price plus a fixed amount), for a sale recorded without its fees.
ALTER TABLE listings ADD COLUMN fees double precision;
ALTER TABLE listings ADD COLUMN shipping_cost double precision;
CREATE TABLE fee_rates (
  marketplace text             PRIMARY KEY,
  percent     double precision NOT NULL,
  fixed       double precision NOT NULL
);
