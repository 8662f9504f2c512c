-- Photos, each in three sizes, named by the SHA-256 of the stored original.
-- last_named_at is the upload, or the last sweep that found a listing
-- naming the photo: a day after it, an unnamed photo is removed.
CREATE TABLE photos (
  id            text    PRIMARY KEY,
  original_type text    NOT NULL,
  width         integer NOT NULL,
  height        integer NOT NULL,
  original      bytea   NOT NULL,
  display       bytea   NOT NULL,
  thumb         bytea   NOT NULL,
  uploaded_at   bigint  NOT NULL,
  last_named_at bigint  NOT NULL
);
