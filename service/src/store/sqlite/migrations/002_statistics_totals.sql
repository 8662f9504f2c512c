-- Running totals behind the statistics, kept by triggers in the same
-- transaction as every change to a listing, so that /stats reads a few
-- hundred rows instead of every listing. Money is summed in whole
-- millionths of a dollar: integer sums are exact, REAL sums drift.

CREATE TABLE listing_totals (
  status       TEXT    NOT NULL,
  marketplace  TEXT    NOT NULL,
  condition    TEXT    NOT NULL,
  listings     INTEGER NOT NULL,
  price_micros INTEGER NOT NULL,  -- sum of asking prices
  PRIMARY KEY (status, marketplace, condition)
) WITHOUT ROWID;

CREATE TABLE daily_sales (
  day            INTEGER NOT NULL,  -- UTC days since 1970-01-01
  marketplace    TEXT    NOT NULL,
  sales          INTEGER NOT NULL,
  revenue_micros INTEGER NOT NULL,
  selling_millis INTEGER NOT NULL,  -- sum of the times from first publish to sale
  PRIMARY KEY (day, marketplace)
) WITHOUT ROWID;

INSERT INTO listing_totals
  SELECT status, marketplace, condition, count(*), sum(CAST(round(price * 1e6) AS INTEGER))
  FROM listings GROUP BY status, marketplace, condition;

INSERT INTO daily_sales
  SELECT sold_at / 86400000, marketplace, count(*), sum(CAST(round(sold_price * 1e6) AS INTEGER)),
         sum(sold_at - coalesce(first_published_at, created_at))
  FROM listings WHERE sold_at IS NOT NULL GROUP BY sold_at / 86400000, marketplace;

CREATE TRIGGER listing_totals_add AFTER INSERT ON listings BEGIN
  INSERT INTO listing_totals VALUES (NEW.status, NEW.marketplace, NEW.condition, 1,
                                     CAST(round(NEW.price * 1e6) AS INTEGER))
    ON CONFLICT DO UPDATE SET listings = listings + 1, price_micros = price_micros + excluded.price_micros;
  INSERT INTO daily_sales
    SELECT NEW.sold_at / 86400000, NEW.marketplace, 1, CAST(round(NEW.sold_price * 1e6) AS INTEGER),
           NEW.sold_at - coalesce(NEW.first_published_at, NEW.created_at)
    WHERE NEW.sold_at IS NOT NULL
    ON CONFLICT DO UPDATE SET sales = sales + 1, revenue_micros = revenue_micros + excluded.revenue_micros,
                              selling_millis = selling_millis + excluded.selling_millis;
END;

CREATE TRIGGER listing_totals_remove AFTER DELETE ON listings BEGIN
  UPDATE listing_totals SET listings = listings - 1,
                            price_micros = price_micros - CAST(round(OLD.price * 1e6) AS INTEGER)
    WHERE status = OLD.status AND marketplace = OLD.marketplace AND condition = OLD.condition;
  DELETE FROM listing_totals
    WHERE status = OLD.status AND marketplace = OLD.marketplace AND condition = OLD.condition AND listings = 0;
  UPDATE daily_sales SET sales = sales - 1,
                         revenue_micros = revenue_micros - CAST(round(OLD.sold_price * 1e6) AS INTEGER),
                         selling_millis = selling_millis - (OLD.sold_at - coalesce(OLD.first_published_at, OLD.created_at))
    WHERE OLD.sold_at IS NOT NULL AND day = OLD.sold_at / 86400000 AND marketplace = OLD.marketplace;
  DELETE FROM daily_sales
    WHERE OLD.sold_at IS NOT NULL AND day = OLD.sold_at / 86400000 AND marketplace = OLD.marketplace AND sales = 0;
END;

-- An update is the removal of the old row and the addition of the new one.
CREATE TRIGGER listing_totals_change
  AFTER UPDATE OF status, marketplace, condition, price, sold_price, sold_at, first_published_at, created_at
  ON listings BEGIN
  UPDATE listing_totals SET listings = listings - 1,
                            price_micros = price_micros - CAST(round(OLD.price * 1e6) AS INTEGER)
    WHERE status = OLD.status AND marketplace = OLD.marketplace AND condition = OLD.condition;
  DELETE FROM listing_totals
    WHERE status = OLD.status AND marketplace = OLD.marketplace AND condition = OLD.condition AND listings = 0;
  UPDATE daily_sales SET sales = sales - 1,
                         revenue_micros = revenue_micros - CAST(round(OLD.sold_price * 1e6) AS INTEGER),
                         selling_millis = selling_millis - (OLD.sold_at - coalesce(OLD.first_published_at, OLD.created_at))
    WHERE OLD.sold_at IS NOT NULL AND day = OLD.sold_at / 86400000 AND marketplace = OLD.marketplace;
  DELETE FROM daily_sales
    WHERE OLD.sold_at IS NOT NULL AND day = OLD.sold_at / 86400000 AND marketplace = OLD.marketplace AND sales = 0;
  INSERT INTO listing_totals VALUES (NEW.status, NEW.marketplace, NEW.condition, 1,
                                     CAST(round(NEW.price * 1e6) AS INTEGER))
    ON CONFLICT DO UPDATE SET listings = listings + 1, price_micros = price_micros + excluded.price_micros;
  INSERT INTO daily_sales
    SELECT NEW.sold_at / 86400000, NEW.marketplace, 1, CAST(round(NEW.sold_price * 1e6) AS INTEGER),
           NEW.sold_at - coalesce(NEW.first_published_at, NEW.created_at)
    WHERE NEW.sold_at IS NOT NULL
    ON CONFLICT DO UPDATE SET sales = sales + 1, revenue_micros = revenue_micros + excluded.revenue_micros,
                              selling_millis = selling_millis + excluded.selling_millis;
END;

-- The statistics no longer scan listings for these.
DROP INDEX listings_breakdown;
DROP INDEX listings_sales;
CREATE INDEX listings_sold ON listings (sold_at) WHERE sold_at IS NOT NULL;
