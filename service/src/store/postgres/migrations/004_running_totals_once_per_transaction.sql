-- The running totals change once per transaction instead of once per
-- listing written. Every version of a row that one transaction writes stays
-- until that transaction ends, so a transaction that wrote many listings
-- (an import, the demo seed) left the few totals rows behind thousands of
-- dead versions: each later change walked through them, and the statistics
-- read hundreds of mostly empty pages until a VACUUM FULL.
--
-- Now a listing's trigger only appends its changes (new rows, never an
-- update), and a deferred trigger adds them up and applies the sums once,
-- when the transaction commits. The totals stay exact and in the same
-- transaction as the listings. The same step counts a version of the
-- listings, by which the service knows when its last statistics still hold.

CREATE TABLE listing_totals_changes (
  status       text    NOT NULL,
  marketplace  text    NOT NULL,
  condition    text    NOT NULL,
  listings     bigint  NOT NULL,
  price_micros numeric NOT NULL
);

CREATE TABLE daily_sales_changes (
  day            bigint  NOT NULL,
  marketplace    text    NOT NULL,
  sales          bigint  NOT NULL,
  revenue_micros numeric NOT NULL,
  selling_millis bigint  NOT NULL
);

-- A row per transaction with changes waiting; inserting it queues the
-- transaction's one fold for commit time.
CREATE TABLE running_totals_folds (
  transaction_id xid8 PRIMARY KEY
);

-- Counts the transactions that changed listings, one step at each one's
-- commit: an instance that read the statistics at one version may answer
-- them again for as long as the version stays.
CREATE TABLE listings_version (
  one     integer PRIMARY KEY CHECK (one = 1),
  version bigint  NOT NULL
);
INSERT INTO listings_version VALUES (1, 0);

-- An update is the removal of the old row and the addition of the new one.
CREATE OR REPLACE FUNCTION pw_listing_totals() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    INSERT INTO listing_totals_changes VALUES (OLD.status, OLD.marketplace, OLD.condition, -1, -pw_micros(OLD.price));
    IF OLD.sold_at IS NOT NULL THEN
      INSERT INTO daily_sales_changes
        VALUES (OLD.sold_at / 86400000, OLD.marketplace, -1, -pw_micros(OLD.sold_price),
                -(OLD.sold_at - coalesce(OLD.first_published_at, OLD.created_at)));
    END IF;
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') THEN
    INSERT INTO listing_totals_changes VALUES (NEW.status, NEW.marketplace, NEW.condition, 1, pw_micros(NEW.price));
    IF NEW.sold_at IS NOT NULL THEN
      INSERT INTO daily_sales_changes
        VALUES (NEW.sold_at / 86400000, NEW.marketplace, 1, pw_micros(NEW.sold_price),
                NEW.sold_at - coalesce(NEW.first_published_at, NEW.created_at));
    END IF;
  END IF;
  RETURN NULL;
END;
$$;

-- Every statement that writes listings, whichever columns, queues the fold.
-- After the first of a transaction this finds its row there: no new version.
CREATE FUNCTION pw_queue_fold() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO running_totals_folds VALUES (pg_current_xact_id()) ON CONFLICT DO NOTHING;
  RETURN NULL;
END;
$$;

CREATE TRIGGER listings_changed AFTER INSERT OR UPDATE OR DELETE ON listings
  FOR EACH STATEMENT EXECUTE FUNCTION pw_queue_fold();

-- Only this transaction's changes are visible to it here (those of others
-- are uncommitted, and every committed one was folded before its commit).
-- Sums that come to nothing touch no row. The rows are taken in key order,
-- so that two folds lock them in the same order.
CREATE FUNCTION pw_fold_running_totals() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  WITH taken AS (DELETE FROM listing_totals_changes RETURNING *)
  INSERT INTO listing_totals AS t
    SELECT status, marketplace, condition, sum(listings), sum(price_micros) FROM taken
    GROUP BY status, marketplace, condition
    HAVING sum(listings) <> 0 OR sum(price_micros) <> 0
    ORDER BY status, marketplace, condition
  ON CONFLICT (status, marketplace, condition)
  DO UPDATE SET listings = t.listings + excluded.listings, price_micros = t.price_micros + excluded.price_micros;

  WITH taken AS (DELETE FROM daily_sales_changes RETURNING *)
  INSERT INTO daily_sales AS d
    SELECT day, marketplace, sum(sales), sum(revenue_micros), sum(selling_millis) FROM taken
    GROUP BY day, marketplace
    HAVING sum(sales) <> 0 OR sum(revenue_micros) <> 0 OR sum(selling_millis) <> 0
    ORDER BY day, marketplace
  ON CONFLICT (day, marketplace)
  DO UPDATE SET sales = d.sales + excluded.sales, revenue_micros = d.revenue_micros + excluded.revenue_micros,
                selling_millis = d.selling_millis + excluded.selling_millis;

  UPDATE listings_version SET version = version + 1;
  DELETE FROM running_totals_folds WHERE transaction_id = NEW.transaction_id;
  RETURN NULL;
END;
$$;

CREATE CONSTRAINT TRIGGER running_totals_fold AFTER INSERT ON running_totals_folds
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION pw_fold_running_totals();
