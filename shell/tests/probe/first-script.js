// The first script of the page, run while the head is parsed: what it sees
// is what any later script of the page sees.
window.__markerSeenByFirstScript = "__DESKTOP_SHELL__" in window;
