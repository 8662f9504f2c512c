/// <reference types="vite/client" />

/** Origin of the listing service (scheme, host, optional port), fixed at build time. */
declare const __PW_SERVICE_ORIGIN__: string;
