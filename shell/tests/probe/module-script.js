// A module script, run the way the front end's bundle is.
window.__markerSeenByModuleScript = "__DESKTOP_SHELL__" in window;
