-- Counts the changes to listings, so that the statistics read at one
-- version may be answered again for as long as it stays, by this process
-- and by any other on the same file: every change of a listing row steps it
-- in the same transaction.
CREATE TABLE listings_version (
  one     INTEGER PRIMARY KEY CHECK (one = 1),
  version INTEGER NOT NULL
);
INSERT INTO listings_version VALUES (1, 0);

CREATE TRIGGER listings_version_insert AFTER INSERT ON listings BEGIN
  UPDATE listings_version SET version = version + 1;
END;
CREATE TRIGGER listings_version_update AFTER UPDATE ON listings BEGIN
  UPDATE listings_version SET version = version + 1;
END;
CREATE TRIGGER listings_version_delete AFTER DELETE ON listings BEGIN
  UPDATE listings_version SET version = version + 1;
END;
