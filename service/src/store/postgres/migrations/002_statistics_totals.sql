-- Running totals behind the statistics, kept by a trigger in the same
-- transaction as every change to a listing, so that /stats reads a few
-- hundred rows instead of every listing. Money is summed in whole
-- millionths of a dollar: integer sums are exact, floating sums drift.
--
-- Rows that fall to zero stay (at zero): a concurrent transaction may be
-- about to add to them, and the statistics read zero rows as absent.

-- Dollars to whole millionths, rounded half away from zero in floating
-- point, as the embedded store rounds them. Past what 64 bits hold (asking
-- prices of trillions) the sum goes on in numeric rather than fail.
CREATE FUNCTION pw_micros(dollars double precision) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT
  RETURN CASE WHEN abs(dollars) < 9e12
              THEN trunc(dollars * 1000000::double precision
                         + CASE WHEN dollars < 0 THEN -0.5 ELSE 0.5 END)::bigint::numeric
              ELSE dollars::numeric * 1000000 END;

CREATE TABLE listing_totals (
  status       text   NOT NULL,
  marketplace  text   NOT NULL,
  condition    text   NOT NULL,
  listings     bigint  NOT NULL,
  price_micros numeric NOT NULL,  -- sum of asking prices
  PRIMARY KEY (status, marketplace, condition)
);

CREATE TABLE daily_sales (
  day            bigint NOT NULL,  -- UTC days since 1970-01-01
  marketplace    text   NOT NULL,
  sales          bigint NOT NULL,
  revenue_micros numeric NOT NULL,
  selling_millis bigint NOT NULL,  -- sum of the times from first publish to sale
  PRIMARY KEY (day, marketplace)
);

INSERT INTO listing_totals
  SELECT status, marketplace, condition, count(*), sum(pw_micros(price))
  FROM listings GROUP BY status, marketplace, condition;

INSERT INTO daily_sales
  SELECT sold_at / 86400000, marketplace, count(*), sum(pw_micros(sold_price)),
         sum(sold_at - coalesce(first_published_at, created_at))
  FROM listings WHERE sold_at IS NOT NULL GROUP BY sold_at / 86400000, marketplace;

-- An update is the removal of the old row and the addition of the new one.
CREATE FUNCTION pw_listing_totals() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    UPDATE listing_totals SET listings = listings - 1, price_micros = price_micros - pw_micros(OLD.price)
      WHERE status = OLD.status AND marketplace = OLD.marketplace AND condition = OLD.condition;
    IF OLD.sold_at IS NOT NULL THEN
      UPDATE daily_sales SET sales = sales - 1,
                             revenue_micros = revenue_micros - pw_micros(OLD.sold_price),
                             selling_millis = selling_millis
                                              - (OLD.sold_at - coalesce(OLD.first_published_at, OLD.created_at))
        WHERE day = OLD.sold_at / 86400000 AND marketplace = OLD.marketplace;
    END IF;
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') THEN
    INSERT INTO listing_totals AS t VALUES (NEW.status, NEW.marketplace, NEW.condition, 1, pw_micros(NEW.price))
      ON CONFLICT (status, marketplace, condition)
      DO UPDATE SET listings = t.listings + 1, price_micros = t.price_micros + excluded.price_micros;
    IF NEW.sold_at IS NOT NULL THEN
      INSERT INTO daily_sales AS d
        VALUES (NEW.sold_at / 86400000, NEW.marketplace, 1, pw_micros(NEW.sold_price),
                NEW.sold_at - coalesce(NEW.first_published_at, NEW.created_at))
        ON CONFLICT (day, marketplace)
        DO UPDATE SET sales = d.sales + 1, revenue_micros = d.revenue_micros + excluded.revenue_micros,
                      selling_millis = d.selling_millis + excluded.selling_millis;
    END IF;
  END IF;
  RETURN NULL;
END;
$$;

CREATE TRIGGER listing_totals_add AFTER INSERT ON listings
  FOR EACH ROW EXECUTE FUNCTION pw_listing_totals();
CREATE TRIGGER listing_totals_remove AFTER DELETE ON listings
  FOR EACH ROW EXECUTE FUNCTION pw_listing_totals();
CREATE TRIGGER listing_totals_change
  AFTER UPDATE OF status, marketplace, condition, price, sold_price, sold_at, first_published_at, created_at
  ON listings FOR EACH ROW EXECUTE FUNCTION pw_listing_totals();

-- The statistics no longer scan listings for these.
DROP INDEX listings_breakdown;
DROP INDEX listings_sales;
CREATE INDEX listings_sold ON listings (sold_at) WHERE sold_at IS NOT NULL;
