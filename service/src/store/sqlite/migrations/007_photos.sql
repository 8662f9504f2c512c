-- Photos, each in three sizes, named by the SHA-256 of the stored original.
-- last_named_at is the upload, or the last sweep that found a listing
-- naming the photo: a day after it, an unnamed photo is removed.
CREATE TABLE photos (
  id            TEXT    PRIMARY KEY,
  original_type TEXT    NOT NULL,
  width         INTEGER NOT NULL,
  height        INTEGER NOT NULL,
  original      BLOB    NOT NULL,
  display       BLOB    NOT NULL,
  thumb         BLOB    NOT NULL,
  uploaded_at   INTEGER NOT NULL,
  last_named_at INTEGER NOT NULL
);
