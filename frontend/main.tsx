import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { App } from "./layout/App";
import { preloadScreen } from "./layout/routes";
import "./ui/theme.css";

// The first screen's chunk comes from the app's own origin in a few
// milliseconds; drawing only once it is here shows the screen in the first
// render instead of a loading icon that React would keep for 300 ms.
void preloadScreen(window.location.pathname).then(() =>
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <BrowserRouter>
        <App />
      </BrowserRouter>
    </StrictMode>,
  ),
);
