/**
 * What is wrong with the listing menu that is open right now, as a list of
 * sentences (empty when nothing is): it must lie inside the window, hang by
 * its button (right edges aligned, 4 px below or above it), and each entry
 * must be the element a click at its centre reaches. An expression for the
 * page, so that the browser suite (page.evaluate) and the shell suite
 * (WebDriver's execute, after "return") share it.
 */
export const openMenuProblems = `(() => {
  const menu = document.querySelector("[role=menu]");
  const button = document.querySelector("button[aria-label='Listing actions'][aria-expanded=true]");
  if (!menu || !button) return ["no menu is open"];
  const box = (r) => [r.left, r.top, r.right, r.bottom].map((n) => Math.round(n)).join(",");
  const view = { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight };
  const m = menu.getBoundingClientRect();
  const b = button.getBoundingClientRect();
  const problems = [];
  if (m.left < 0 || m.top < 0 || m.right > view.width || m.bottom > view.height) {
    problems.push("the menu at " + box(m) + " leaves the " + view.width + "x" + view.height + " window");
  }
  const below = Math.abs(m.top - (b.bottom + 4)) < 1;
  const above = Math.abs(m.bottom - (b.top - 4)) < 1;
  if (Math.abs(m.right - b.right) >= 1 || !(below || above)) {
    problems.push("the menu at " + box(m) + " is not by its button at " + box(b));
  }
  for (const item of menu.querySelectorAll("[role=menuitem]")) {
    const r = item.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (!hit || !item.contains(hit)) problems.push(JSON.stringify(item.textContent.trim()) + " at " + box(r) + " cannot be clicked");
  }
  return problems;
})()`;
