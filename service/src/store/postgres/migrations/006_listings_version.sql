-- This store's listings' version came with the fourth migration; the
-- embedded store counts its own from this step on. The step is kept so that
-- a schema version means the same state in both stores, and says what the
-- table is for where the database itself shows it.
COMMENT ON TABLE listings_version IS
  'Steps once per transaction that changes listings: statistics read at one version are answered again while it stays';
